// The browser module: a Qt WebEngine view behind the BrowserView interface.
// Everything that needs the engine lives here, loaded by the programs at the
// first browser pane.
#include <QCoreApplication>
#include <QNetworkProxy>
#include <QPointer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>

#include "ui/browser_view.h"

using namespace Qt::Literals::StringLiterals;

namespace qm {

namespace {

// The engine answers a load cut short by a newer one with this code.
constexpr int kAborted = -3;

// The engine reads Qt's application proxy once, when its profile is made.
void use_proxy(const QString& proxy) {
    QString address = proxy.trimmed();
    if (address.startsWith(u"http://"_s, Qt::CaseInsensitive)) address = address.mid(7);
    const qsizetype colon = address.lastIndexOf(u':');
    if (colon <= 0) return;
    bool ok = false;
    const uint port = address.mid(colon + 1).toUInt(&ok);
    if (!ok || port == 0 || port > 65535) return;
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, address.left(colon), static_cast<quint16>(port)));
}

// One profile for every pane of the program: its cookies persist, so a user
// who signs in to the marketplace in one pane stays signed in; pages are
// cached in memory only, so a listing page is always fresh from the shop.
QWebEngineProfile* shared_profile(const QString& proxy) {
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        use_proxy(proxy);
        profile = new QWebEngineProfile(u"quillmere"_s, QCoreApplication::instance());
        profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    }
    return profile;
}

class WebView : public QWebEngineView, public BrowserView {
public:
    WebView(QWidget* parent, const QString& proxy) : QWebEngineView(parent) {
        setPage(new QWebEnginePage(shared_profile(proxy), this));
        connect(this, &QWebEngineView::loadFinished, this, [this](bool ok) {
            if (ok && handler_) handler_(false, {});
        });
        connect(page(), &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
            if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus || info.errorCode() == kAborted) return;
            // Only the page last asked for: a late failure of an earlier one says nothing of it.
            if (info.url().host().compare(target_host_, Qt::CaseInsensitive) != 0) return;
            if (handler_) handler_(true, info.errorString());
        });
    }

    QWidget* widget() override { return this; }

    void navigate(const QString& address) override {
        QUrl url(address, QUrl::TolerantMode);
        if (url.scheme().isEmpty()) url = QUrl::fromUserInput(address);
        target_host_ = url.host();
        load(url);
    }

    void run_script(const QString& script, std::function<void(const QVariant&)> done) override {
        page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                              [done = std::move(done)](const QVariant& result) { done(result); });
    }

    void set_load_handler(std::function<void(bool, const QString&)> handler) override {
        handler_ = std::move(handler);
    }

    int refused_windows() const override { return refused_; }

protected:
    // A page's request for a new window (a script, a link aimed at one) is
    // refused: nothing opens and the view stays on its page.
    QWebEngineView* createWindow(QWebEnginePage::WebWindowType) override {
        ++refused_;
        return nullptr;
    }

private:
    std::function<void(bool, const QString&)> handler_;
    QString target_host_;
    int refused_ = 0;
};

}  // namespace

}  // namespace qm

extern "C" Q_DECL_EXPORT qm::BrowserView* quillmere_create_browser_view(QWidget* parent, const QString& proxy) {
    return new qm::WebView(parent, proxy);
}

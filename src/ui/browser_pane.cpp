#include "ui/browser_pane.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <optional>

#include "harvest/page_document.h"
#include "text/gbk.h"
#include "ui/browser_view.h"
#include "ui/browser_engine.h"
#include "ui/qt_capture_timing.h"
#include "ui/qt_text.h"
#include "window/pending_events.h"

using namespace Qt::Literals::StringLiterals;

namespace qm {

struct BrowserPane::Shared {
    QPointer<QWidget> widget;  // gone with its window
    BrowserView* view = nullptr;
    int last_list = 0;

    BrowserView* alive() const { return widget ? view : nullptr; }
};

namespace {

// A search of the document that has not answered by then counts as failed:
// the page's process is busy with a script of its own, maybe for ever.
constexpr int kSearchLimitMs = 500;
// Reading an element already found may take longer (a long list's markup).
constexpr int kReadLimitMs = 10000;
// Space around the pane in its window.
constexpr int kPaneMargin = 8;

// Runs a script in the pane's page and waits for its answer while pending
// window events run, as a page fetch waits for its worker. Nothing when the
// page gave no answer within the limit (an invalid value when the script failed).
std::optional<QVariant> run_and_wait(const BrowserPane::Shared& shared, const QString& script,
                                     int limit_ms = kReadLimitMs) {
    BrowserView* view = shared.alive();
    if (!view) return QVariant();
    auto answer = std::make_shared<std::optional<QVariant>>();
    view->run_script(script, [answer](const QVariant& result) { *answer = result; });
    const QDeadlineTimer deadline(limit_ms);
    // Wakes the wait below now and then, whatever else happens.
    QTimer wake;
    wake.start(10);
    while (!answer->has_value() && !deadline.hasExpired() && shared.alive()) {
        if (run_pending_events() || answer->has_value()) continue;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (!answer->has_value() && !shared.alive()) return QVariant();
    return *answer;
}

QString script_arguments(const QJsonArray& arguments) {
    return QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact));
}

// How a property is read in the page: "class" and "style" as the attributes
// written in the markup, the others as the element's properties; missing
// ones as empty texts.
constexpr auto kReadProperty =
    u"function read(e,n){var v='';if(n==='class'||n==='style')v=e.getAttribute(n);else if(n)v=e[n];"
    u"return v===null||v===undefined?'':String(v);}";

// The elements of a tag with one property each. The elements are kept in
// the page under the list's id, so their other properties can be read later;
// the last few lists are kept.
QString elements_script(const QString& tag, const QString& property, int id) {
    return u"(function(a){"_s + QString::fromUtf16(kReadProperty) +
           u"var found=document.getElementsByTagName(a[0]),kept=[],values=[];"
           u"for(var i=0;i<found.length;i++){kept.push(found[i]);values.push(read(found[i],a[1]));}"
           u"var lists=window.quillmereLists||(window.quillmereLists={});lists[a[2]]=kept;delete lists[a[2]-8];"
           u"return values;})("_s +
           script_arguments({tag, property, id}) + u")"_s;
}

// The element's markup with only its first `max` child elements, and whether it had more.
// A harvest reads one list a page, pages back to back: the page process gets
// no idle time to collect what the earlier pages left, and grew by about a
// MiB a page; so the garbage is collected here, once a page.
QString markup_script(int list, int index, int max) {
    return u"(function(a){if(typeof gc==='function')gc();"
           u"var lists=window.quillmereLists,kept=lists&&lists[a[0]],e=kept&&kept[a[1]];"
           u"if(!e)return ['',false];var n=e.children.length;if(n<=a[2])return [e.outerHTML,false];"
           u"var shell=e.cloneNode(false).outerHTML,close=shell.lastIndexOf('</'),parts=[];"
           u"if(close<0)close=shell.length;"
           u"for(var i=0;i<a[2];i++)parts.push(e.children[i].outerHTML);"
           u"return [shell.slice(0,close)+parts.join('')+shell.slice(close),true];})("_s +
           script_arguments({list, index, max}) + u")"_s;
}

// What kind of page is shown: its address, its title and the start of its
// visible text, read without copying the whole of a huge document.
constexpr auto kSummaryScript =
    u"(function(){var t='',b=document.body,w=b&&document.createTreeWalker(b,NodeFilter.SHOW_TEXT),n;"
    u"while(w&&t.length<2000&&(n=w.nextNode())){var p=n.parentNode&&n.parentNode.nodeName;"
    u"if(p!=='SCRIPT'&&p!=='STYLE')t+=n.nodeValue;}"
    u"return location.href+'\\n'+document.title+'\\n'+t.slice(0,2000);})()";

QString property_script(int list, int index, const QString& property) {
    return u"(function(a){"_s + QString::fromUtf16(kReadProperty) +
           u"var lists=window.quillmereLists,kept=lists&&lists[a[0]],e=kept&&kept[a[1]];"
           u"return e?read(e,a[2]):'';})("_s +
           script_arguments({list, index, property}) + u")"_s;
}

// The document a pane shows, read through scripts in its page.
class ScriptDocument : public BrowserDocument {
public:
    explicit ScriptDocument(std::shared_ptr<BrowserPane::Shared> shared) : shared_(std::move(shared)) {}

    ElementList elements_by_tag(std::string_view tag, std::string_view property) override {
        ElementList list;
        list.id = ++shared_->last_list;
        const std::optional<QVariant> values =
            run_and_wait(*shared_, elements_script(from_gbk(tag), from_gbk(property), list.id), kSearchLimitMs);
        answering_ = values.has_value();
        if (values)
            for (const QVariant& value : values->toList()) list.values.push_back(to_gbk(value.toString()));
        return list;
    }

    std::string element_property(int list, int index, std::string_view property) override {
        return to_gbk(
            run_and_wait(*shared_, property_script(list, index, from_gbk(property))).value_or(QVariant()).toString());
    }

    std::string element_markup(int list, int index, int max_children, bool& cut) override {
        const QVariantList answer =
            run_and_wait(*shared_, markup_script(list, index, max_children)).value_or(QVariant()).toList();
        cut = answer.size() == 2 && answer[1].toBool();
        return answer.isEmpty() ? std::string() : to_gbk(answer[0].toString());
    }

    std::string page_summary() override {
        return to_gbk(run_and_wait(*shared_, QString::fromUtf16(kSummaryScript), kSearchLimitMs)
                          .value_or(QVariant())
                          .toString());
    }

    bool answering() const override { return answering_; }

private:
    std::shared_ptr<BrowserPane::Shared> shared_;
    bool answering_ = true;
};

// Runs an action once, at the window's first activation.
class FirstActivation : public QObject {
public:
    FirstActivation(QWidget& window, std::function<void()> action) : QObject(&window), action_(std::move(action)) {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate && action_) {
            watched->removeEventFilter(this);
            const std::function<void()> action = std::move(action_);
            action_ = nullptr;
            action();
        }
        return false;
    }

private:
    std::function<void()> action_;
};

}  // namespace

// Keeps the pane filling its window below the window's controls.
class PaneLayout : public QObject {
public:
    PaneLayout(QWidget& window, QWidget& pane, int top) : QObject(&pane), window_(window), pane_(pane), top_(top) {
        window.installEventFilter(this);
        place();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::Resize) place();
        return false;
    }

private:
    void place() {
        pane_.setGeometry(kPaneMargin, top_, std::max(0, window_.width() - 2 * kPaneMargin),
                          std::max(0, window_.height() - top_ - kPaneMargin));
    }

    QWidget& window_;
    QWidget& pane_;
    int top_;
};

BrowserPane::BrowserPane(BrowserEngine& engine, QWidget& window, int top, CaptureTiming timing, bool start_page)
    : shared_(std::make_shared<Shared>()) {
    QString why;
    view_ = engine.create_view(&window, why);
    if (view_) {
        widget_ = view_->widget();
        view_->set_load_handler([this](bool failed, const QString& reason) {
            if (listener_) listener_(PageLoad{.failed = failed, .error = to_gbk(reason)});
        });
    } else {
        missing_ = why;
        auto* label = new QLabel(missing_, &window);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        widget_ = label;
        // Said once in a message too, after the window that needs the pane has shown.
        QMetaObject::invokeMethod(label, [&engine] { engine.tell_unavailable_once(); }, Qt::QueuedConnection);
    }
    widget_->setObjectName(u"网页框"_s);
    new PaneLayout(window, *widget_, top);
    shared_->widget = widget_;
    shared_->view = view_;
    if (start_page)
        first_activation_ = new FirstActivation(
            window, [this, timing = window_capture_timing(std::move(timing))] { show_start_page(*this, timing); });
}

BrowserPane::~BrowserPane() {
    delete first_activation_.data();
    if (shared_->alive()) {
        view_->set_load_handler({});
        view_->set_notice_handler({});
    }
}

int BrowserPane::refused_windows() const { return shared_->alive() ? view_->refused_windows() : 0; }

void BrowserPane::navigate(std::string_view address) {
    if (BrowserView* view = shared_->alive()) {
        view->navigate(from_gbk(address));
    } else if (listener_) {
        listener_(PageLoad{.failed = true, .error = to_gbk(missing_)});
    }
}

QVariant BrowserPane::run_script(const QString& script) { return run_and_wait(*shared_, script).value_or(QVariant()); }

std::shared_ptr<BrowserDocument> BrowserPane::shown_document() {
    if (!shared_->alive()) return nullptr;
    return std::make_shared<ScriptDocument>(shared_);
}

void BrowserPane::set_load_listener(std::function<void(const PageLoad&)> listener) { listener_ = std::move(listener); }

void BrowserPane::set_notice_listener(std::function<void(std::string_view)> listener) {
    notice_listener_ = std::move(listener);
    BrowserView* view = shared_->alive();
    if (!view) return;
    // A pane the program drives answers a page's dialogs itself.
    if (notice_listener_)
        view->set_notice_handler([this](const QString& notice) {
            if (notice_listener_) notice_listener_(to_gbk(notice));
        });
    else
        view->set_notice_handler({});
}

void BrowserPane::end_page_process() {
    if (BrowserView* view = shared_->alive()) view->end_page_process();
}

std::unique_ptr<BrowserPane> create_browser_pane(BrowserEngine& engine, QWidget& window, int top,
                                                 CaptureTiming timing, bool start_page) {
    return std::unique_ptr<BrowserPane>(new BrowserPane(engine, window, top, std::move(timing), start_page));
}

}  // namespace qm

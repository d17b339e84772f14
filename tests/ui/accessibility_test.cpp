// Every input control of every window has a name a screen reader can
// announce, and it is not the title of the group box the control sits in.
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "fake_desktop.h"
#include "input_names.h"
#include "support/recording_message_boxes.h"
#include "text/gbk.h"
#include "ui/browser_pane.h"
#include "ui/keyword_window.h"
#include "ui/shop_window.h"
#include "ui/text_dialog.h"
#include "window_harness.h"

using namespace Qt::Literals::StringLiterals;
using qm::operator""_gbk;

#define QVERIFY_ALL_NAMED(window)                                          \
    do {                                                                   \
        const QStringList faults = unnamed_input_controls(window);         \
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; "_s)));     \
    } while (false)

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    // The walk itself: a box, a combo box and a check box with nothing of
    // their own are caught, and so is a box named by its group box only.
    void walk_reports_unnamed_controls() {
        QWidget window;
        auto* group = new QGroupBox(u"第一步"_s, &window);
        (new QLineEdit(group))->setObjectName(u"编辑框无名"_s);
        auto* combo = new QComboBox(group);
        combo->setObjectName(u"组合框无名"_s);
        combo->addItem(u"好评"_s);
        combo->setAccessibleName(u"评论类型"_s);  // not read on Linux: the entry is its name there
        (new QCheckBox(group))->setObjectName(u"选择框无名"_s);
        auto* named = new QLineEdit(group);
        named->setObjectName(u"编辑框有名"_s);
        named->setAccessibleName(u"页数"_s);

        QStringList faults = unnamed_input_controls(window);
        faults.sort();
        QCOMPARE(faults, QStringList({u"组合框无名: no name"_s, u"编辑框无名: named by its group box, 第一步"_s,
                                      u"选择框无名: named by its group box, 第一步"_s}));
    }

    void main_window() {
        QTemporaryDir dir;
        WindowHarness h(dir.path());
        QVERIFY(h.show_and_activate());
        QVERIFY_ALL_NAMED(h.window());
        // Announced by the label before them, not by "第一步：…" or the entry chosen.
        QCOMPARE(spoken_name(h.control<QLineEdit>("编辑框商品ID文件")), u"商品ID文件："_s);
        QCOMPARE(spoken_name(h.control<QComboBox>("组合框类型")), u"评论类型："_s);
        QCOMPARE(spoken_name(h.control<QPlainTextEdit>("编辑框组合")), u"保存模板："_s);
        // The ".." buttons say what they choose.
        QCOMPARE(spoken_name(h.control<QWidget>("按钮2")), u"选择商品ID文件"_s);
        QCOMPARE(spoken_name(h.control<QWidget>("按钮选择目录")), u"选择保存目录"_s);
    }

    void keyword_window() {
        QTemporaryDir dir;
        WindowHarness h(dir.path());
        QVERIFY(h.show_and_activate());
        QTest::mouseClick(h.control<QPushButton>("按钮按关键词"), Qt::LeftButton);
        QVERIFY(h.window().keyword_window());
        QVERIFY_ALL_NAMED(*h.window().keyword_window());
        QCOMPARE(spoken_name(h.window().keyword_window()->findChild<QComboBox*>(u"组合框排序"_s)), u"排序："_s);
    }

    void shop_window() {
        QTemporaryDir dir;
        WindowHarness h(dir.path());
        QVERIFY(h.show_and_activate());
        QTest::mouseClick(h.control<QPushButton>("按钮按店铺"), Qt::LeftButton);
        QVERIFY(h.window().shop_window());
        QVERIFY_ALL_NAMED(*h.window().shop_window());
        QCOMPARE(spoken_name(h.window().shop_window()->findChild<QLineEdit*>(u"编辑框店铺地址"_s)), u"店铺地址："_s);
    }

    void text_dialog_data() {
        QTest::addColumn<bool>("info_mode");
        QTest::addColumn<QByteArray>("prompt");
        QTest::addColumn<QString>("body_name");
        QTest::newRow("editing") << false << QByteArray::fromStdString("请输入数据："_gbk) << u"请输入数据："_s;
        QTest::newRow("info, two prompt lines")
            << true << QByteArray::fromStdString("以下为信息详情：\r\n第二行"_gbk) << u"以下为信息详情： 第二行"_s;
        QTest::newRow("no prompt") << false << QByteArray() << u"正文"_s;
    }
    void text_dialog() {
        QFETCH(bool, info_mode);
        QFETCH(QByteArray, prompt);
        QFETCH(QString, body_name);
        qm::RecordingMessageBoxes messages;
        FakeDesktop desktop;
        qm::TextDialogArgs args;
        args.prompt = prompt.toStdString();
        args.info_mode = info_mode;
        qm::TextDialog dialog(args, messages, desktop);
        QVERIFY_ALL_NAMED(dialog);
        QCOMPARE(spoken_name(dialog.findChild<QPlainTextEdit*>(u"编辑框正文"_s)), body_name);
    }
};

int main(int argc, char** argv) {
    // The keyword window's pane: through a proxy where nothing listens.
    qm::prepare_for_browser_panes();
    QApplication app(argc, argv);
    AccessibilityTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "accessibility_test.moc"

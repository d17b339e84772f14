// The review overview over a small store: its item list, the three charts'
// values for all items and for one, and "保存图片" writing a PNG Qt loads.
#include <QApplication>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QAbstractBarSeries>
#include <QImage>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "fake_desktop.h"
#include "store/review_store.h"
#include "support/recording_message_boxes.h"
#include "text/gbk.h"
#include "ui/review_overview_window.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Builds a stored review whose key is unique per n; date, content and attributes are given in
// UTF-8 and stored as GBK, and every review has the same buyer.
qm::StoredRecord review(int n, const char* date, const char* content, const char* attributes) {
    qm::StoredRecord r;
    r.key = "id:" + std::to_string(n);
    r.date = qm::utf8_to_gbk(date);
    r.content = qm::utf8_to_gbk(content);
    r.buyer = "b";
    r.attributes = qm::utf8_to_gbk(attributes);
    return r;
}

}  // namespace

// Each test gets a store with two items holding four reviews, shown in an overview window; the
// QPointer becomes null if that window is deleted elsewhere.
class ReviewOverviewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<qm::ReviewStore> store;
    qm::RecordingMessageBoxes messages;
    FakeDesktop desktop;
    QPointer<qm::ReviewOverviewWindow> window;

    // The values of a chart's bars as drawn, in its series' order.
    QList<qreal> values(const char* chart) {
        auto* view = window->findChild<QChartView*>(QString::fromUtf8(chart));
        // A missing view or an empty chart gives an empty list, so the comparison fails on its
        // values instead of crashing.
        if (!view || view->chart()->series().isEmpty()) return {};
        // Only the first bar set of the first series is read; a series that is not a bar series
        // leaves series null, and the loop adds nothing.
        auto* series = qobject_cast<QAbstractBarSeries*>(view->chart()->series().front());
        QList<qreal> out;
        for (int i = 0; series && i < series->barSets().front()->count(); ++i)
            out << series->barSets().front()->at(i);
        return out;
    }

private slots:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        store = std::make_unique<qm::ReviewStore>(std::filesystem::path(dir->path().toStdString()) / "reviews.db");
        QVERIFY(store->open());
        // Item 1001 has three reviews from May and June 2024, with colour and, once, size; item
        // 1002 has one review with a date in 年月日 form and its attributes inside sku text.
        store->save_page({"1001", 1, "s", qm::utf8_to_gbk("天猫 裙"), {}}, 0, 1,
                         {review(1, "2024-05-06 12:00:00", "很好很好很好很好很好", "颜色分类:红;尺码:M\""),
                          review(2, "2024-06-01 08:00:00", "好", "颜色分类:红\""),
                          review(3, "2024-06-02 08:00:00", "一般一般", "颜色分类:蓝\"")},
                         {true, true, 1, ""});
        store->save_page({"1002", 0, "s", qm::utf8_to_gbk("淘宝 T恤"), {}}, 1, 1,
                         {review(4, "2013年06月01日 10:21", "颜色正，尺码准，物流很快，会再来", "{\"sku\":\"颜色分类:蓝\"")},
                         {true, false, 2, ""});
        QString why;
        // open returns null and fills why when the window cannot be made; the reason is printed on
        // failure.
        window = qm::ReviewOverviewWindow::open(*store, {"1001", "1002"}, messages, desktop, nullptr, why);
        QVERIFY2(window, qPrintable(why));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    void cleanup() {
        // Deleting a null QPointer does nothing, so cleanup also works if the window is already
        // gone.
        delete window;
        store.reset();
        dir.reset();
    }

    void lists_the_items_and_charts_all_of_them() {
        auto* items = window->findChild<QTableWidget*>(u"表格商品"_s);
        QVERIFY(items);
        // Row 0 is the total over both items, 4 reviews; rows 1 and 2 are items 1001 and 1002.
        QCOMPARE(items->rowCount(), 3);
        QCOMPARE(items->item(0, 0)->text(), u"全部"_s);
        QCOMPARE(items->item(0, 2)->text(), u"4"_s);
        QCOMPARE(items->item(1, 1)->text(), u"天猫 裙"_s);
        QCOMPARE(items->item(1, 3)->text(), u"2024-05-06"_s);
        QCOMPARE(items->item(1, 4)->text(), u"2024-06-02"_s);
        QCOMPARE(items->item(1, 5)->text(), u"是"_s);
        // The 年月日 date of item 1002 is shown in the same year-month-day form as the others.
        QCOMPARE(items->item(2, 3)->text(), u"2013-06-01"_s);
        QCOMPARE(items->item(2, 5)->text(), u"否"_s);

        QCOMPARE(values("图表月份"), (QList<qreal>{1, 1, 2}));  // 2013-06, 2024-05, 2024-06
        // Four length buckets; all four reviews fall into the first two, two each.
        QCOMPARE(values("图表字数"), (QList<qreal>{2, 2, 0, 0}));
        // Lying bars bottom up: 蓝 2 and 红 2 (红 found first, so on top).
        QCOMPARE(values("图表款式"), (QList<qreal>{2, 2}));
        auto* attribute = window->findChild<QComboBox*>(u"组合框款式"_s);
        QCOMPARE(attribute->count(), 2);
        // Sizes appear only on review 1, so a single bar.
        attribute->setCurrentIndex(1);  // 尺码
        QCOMPARE(values("图表款式"), (QList<qreal>{1}));
    }

    void choosing_one_item_charts_it_alone() {
        auto* items = window->findChild<QTableWidget*>(u"表格商品"_s);
        // Row 2 is item 1002 with its single review: one month and one colour.
        items->selectRow(2);
        QCOMPARE(values("图表月份"), (QList<qreal>{1}));
        QCOMPARE(values("图表字数"), (QList<qreal>{1, 1, 0, 0}));
        QCOMPARE(values("图表款式"), (QList<qreal>{1}));
        items->selectRow(1);
        // Item 1001 alone: one review in 2024-05 and two in 2024-06.
        QCOMPARE(values("图表月份"), (QList<qreal>{1, 2}));
    }

    // The charts follow the palette: a dark one gives the dark theme, and back.
    void charts_follow_a_dark_palette() {
        auto* view = window->findChild<QChartView*>(u"图表月份"_s);
        QCOMPARE(view->chart()->theme(), QChart::ChartThemeLight);
        const QPalette light = QApplication::palette();
        QPalette dark = light;
        dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x24));
        dark.setColor(QPalette::WindowText, Qt::white);
        QApplication::setPalette(dark);
        // processEvents lets the palette change reach the chart before its theme is read.
        QApplication::processEvents();
        QCOMPARE(view->chart()->theme(), QChart::ChartThemeDark);
        QApplication::setPalette(light);
        QApplication::processEvents();
        QCOMPARE(view->chart()->theme(), QChart::ChartThemeLight);
    }

    void save_picture_writes_a_png() {
        const QString file = QDir(dir->path()).filePath(u"月份"_s);
        // The answer has no suffix; the picture is expected at that name with .png appended, and
        // no message is shown.
        desktop.file_answer = file;
        QTest::mouseClick(window->findChild<QPushButton*>(u"按钮保存月份图"_s), Qt::LeftButton);
        QImage image(file + u".png"_s);
        QVERIFY(!image.isNull());
        QVERIFY2(image.width() > 100, qPrintable(QString::number(image.width()) + u"x"_s + QString::number(image.height()) + u" view "_s + QString::number(window->findChild<QChartView*>(u"图表月份"_s)->width())));
        QVERIFY(messages.messages().empty());

        // A folder that cannot be written is said.
        desktop.file_answer = QDir(dir->path()).filePath(u"没有的/图.png"_s);
        // A path under a folder that does not exist makes the save fail with exactly one message.
        QTest::mouseClick(window->findChild<QPushButton*>(u"按钮保存字数图"_s), Qt::LeftButton);
        QCOMPARE(messages.messages().size(), 1u);
    }
};

QTEST_MAIN(ReviewOverviewTest)
#include "review_overview_test.moc"

// Renders the review overview over a store of sample reviews, for the README:
//   QT_QPA_PLATFORM=offscreen render_review_overview docs/review_overview.png
#include <QApplication>
#include <QPixmap>
#include <QTemporaryDir>

#include <filesystem>

#include "store/review_store.h"
#include "support/recording_message_boxes.h"
#include "text/gbk.h"
#include "ui/desktop.h"
#include "ui/review_overview_window.h"
#include "ui/window_font.h"

// Fills a store in a temporary folder with two items of ten pages of twenty reviews each, opens
// the overview window over both items, and saves a grab of it; exits 1 if the store won't open or
// the image won't save, 2 if the window won't open.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    qm::use_window_font();
    QTemporaryDir dir;
    // The database lives inside the temporary folder, which is removed when dir goes out of scope
    // at the end of main.
    qm::ReviewStore store(std::filesystem::path(dir.path().toStdString()) / "reviews.db");
    if (!store.open()) return 1;
    const char* colours[] = {"黑色", "白色", "粉红色", "藏青色", "灰色", "米白色", "酒红色", "卡其色", "军绿色",
                             "雾霾蓝", "姜黄色", "奶茶色", "深灰色"};
    const char* sizes[] = {"S", "M", "L", "XL", "XXL"};
    const char* texts[] = {"好", "质量不错", "面料很舒服，尺码标准", "穿上显瘦，颜色和图片一样，推荐购买，会回购",
                           "物流很快，包装也好，卖家态度和服务都不错，洗过一次没有掉色，朋友看了也想买一件，"
                           "总之非常满意，好评！"};
    for (int item = 0; item < 2; ++item) {
        const std::string id = std::to_string(36512345001LL + item);
        // n counts records across all pages of one item, so the keys "id:0" to "id:199" stay
        // unique within the item.
        int n = 0;
        for (int page = 1; page <= 10; ++page) {
            std::vector<qm::StoredRecord> records;
            for (int r = 0; r < 20; ++r, ++n) {
                qm::StoredRecord record;
                record.key = "id:" + std::to_string(n);
                record.page = page;
                // For example, n=3, item=0 gives 1 + 9 + 3 = 13, which the next line caps at 12;
                // n=1 gives 1 + 0 + 1 = 2.
                const int month = 1 + (n * 7 + item * 3) % 12 * (n % 3 == 0 ? 1 : 0) + (n % 5);
                record.date = "2024-" + std::string(month < 10 ? "0" : "") + std::to_string(month > 12 ? 12 : month) +
                              "-15 10:00:00";
                record.buyer = "b";
                // Cycles through the five texts, from one character to a long sentence, stored as
                // GBK.
                record.content = qm::utf8_to_gbk(texts[(n * 3 + item) % 5]);
                record.attributes = qm::utf8_to_gbk(std::string("颜色分类:") + colours[(n * n + item) % 13] +
                                                    ";尺码:" + sizes[(n * 2 + n / 7) % 5] + "\"");
                records.push_back(std::move(record));
            }
            store.save_page({id, 1, "710001234", qm::utf8_to_gbk(item ? "正品男士休闲纯棉短袖T恤" : "夏装新款修身雪纺连衣裙"), {}},
                            0, page, records, {true, page == 10, page + 1, ""});
        }
    }
    qm::RecordingMessageBoxes messages;
    qm::QtDesktop desktop;
    QString why;
    qm::ReviewOverviewWindow* window =
        qm::ReviewOverviewWindow::open(store, {"36512345001", "36512345002"}, messages, desktop, nullptr, why);
    if (!window) return 2;
    window->show();
    // Handles pending events so the shown window is laid out before it is grabbed.
    QApplication::processEvents();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("review_overview.png");
    const bool saved = window->grab().save(out);
    // Deleted while the store it reads from still exists.
    delete window;
    return saved ? 0 : 1;
}

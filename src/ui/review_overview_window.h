#pragma once

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "ui/overview_charts.h"

class QComboBox;
class QTableWidget;

namespace qm {

class Desktop;
class MessageBoxes;
class ReviewStore;
struct ReviewSummary;

// "评论概览": the stored reviews of the item list's items as charts. A list
// of the items (title, reviews stored, first and last review date, whether
// the list was read to the end) above three charts: reviews per month, the
// most frequent values of a variant attribute, and how many reviews reach
// each length. Choosing an item, or "全部", updates the charts; each chart
// saves as a PNG ("保存图片").
class ReviewOverviewWindow : public QWidget {
    Q_OBJECT
public:
    // Null, with `why`, when the charts' module cannot be loaded.
    static ReviewOverviewWindow* open(ReviewStore& store, std::vector<std::string> item_ids, MessageBoxes& messages,
                                      Desktop& desktop, QWidget* parent, QString& why);
    ~ReviewOverviewWindow() override;

private:
    ReviewOverviewWindow(ReviewStore& store, std::vector<std::string> item_ids, MessageBoxes& messages,
                         Desktop& desktop, QWidget* parent);
    bool make_charts(QString& why);
    void fill_items();
    void show_selected();
    void show_attribute();
    void save_chart(OverviewChart* chart, const QString& name);

    ReviewStore& store_;
    std::vector<std::string> item_ids_;
    MessageBoxes& messages_;
    Desktop& desktop_;
    QTableWidget* items_ = nullptr;
    QComboBox* attribute_ = nullptr;
    std::unique_ptr<OverviewChart> months_, variants_, lengths_;
    std::unique_ptr<ReviewSummary> summary_;
};

}  // namespace qm

/*
 * Builds the review overview window and fills it from the review store. open constructs the window
 * and asks make_charts for three charts from a plug-in module that is loaded once per process.
 * Only after that does it run fill_items, which lists the items under a leading "全部" row and
 * selects that row. A row choice reaches show_selected, which recomputes summary_ for that item or
 * for all of them, redraws the month and length charts and refills the attribute list;
 * show_attribute then draws the chosen attribute's values.
 */
#include "ui/review_overview_window.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLibrary>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "store/review_store.h"
#include "store/review_summary.h"
#include "text/gbk.h"
#include "ui/desktop.h"
#include "ui/qt_text.h"
#include "window/message_box.h"

using namespace Qt::Literals::StringLiterals;

namespace qm {

namespace {

// The module beside the program, where the package installs it (lib/quillmere
// beside bin/), else where this build put it.
CreateOverviewChart overview_module(QString& why) {
    // The module is searched only on the first call; create, error and tried keep that outcome for
    // every later call, so a failed search is not retried while the program runs.
    static CreateOverviewChart create = nullptr;
    static QString error;
    static bool tried = false;
    if (!tried) {
        tried = true;
        const QDir program_dir(QCoreApplication::applicationDirPath());
        // Candidates are tried in order: the program's directory, then lib/quillmere beside bin/,
        // then the build's configured path if QM_OVERVIEW_MODULE is defined.
        QStringList candidates{program_dir.filePath(u"quillmere_overview"_s),
                               program_dir.filePath(u"../lib/quillmere/quillmere_overview"_s)};
#ifdef QM_OVERVIEW_MODULE
        candidates << QString::fromUtf8(QM_OVERVIEW_MODULE);
#endif
        for (const QString& path : candidates) {
            QLibrary library(path);
            // create stays null both when loading fails and when the library lacks
            // kCreateOverviewChart, so either case moves on to the next candidate.
            if (library.load()) create = reinterpret_cast<CreateOverviewChart>(library.resolve(kCreateOverviewChart));
            if (create) break;
            // Only the first failure's message is kept, so `why` names the first candidate that
            // could not be used.
            if (error.isEmpty()) error = library.errorString();
        }
    }
    why = error;
    return create;
}

QString day_text(const std::string& day) { return day.empty() ? u"-"_s : QString::fromStdString(day); }

}  // namespace

// Null, with `why` filled, when no candidate gave the factory; otherwise the module's chart for
// this parent and object name.
OverviewChart* create_overview_chart(QWidget* parent, const QString& object_name, QString& why) {
    CreateOverviewChart create = overview_module(why);
    return create ? create(parent, object_name) : nullptr;
}

ReviewOverviewWindow* ReviewOverviewWindow::open(ReviewStore& store, std::vector<std::string> item_ids,
                                                 MessageBoxes& messages, Desktop& desktop, QWidget* parent,
                                                 QString& why) {
    // The window deletes itself on close, but here it is deleted directly when the charts cannot
    // be made, before open hands it out.
    auto* window = new ReviewOverviewWindow(store, std::move(item_ids), messages, desktop, parent);
    if (!window->make_charts(why)) {
        delete window;
        return nullptr;
    }
    window->fill_items();
    return window;
}

ReviewOverviewWindow::ReviewOverviewWindow(ReviewStore& store, std::vector<std::string> item_ids,
                                           MessageBoxes& messages, Desktop& desktop, QWidget* parent)
    : QWidget(parent, Qt::Window),
      store_(store),
      item_ids_(std::move(item_ids)),
      messages_(messages),
      desktop_(desktop),
      summary_(std::make_unique<ReviewSummary>()) {
    setObjectName(u"评论概览"_s);
    setWindowTitle(u"评论概览"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(960, 720);
}

ReviewOverviewWindow::~ReviewOverviewWindow() = default;

bool ReviewOverviewWindow::make_charts(QString& why) {
    months_.reset(create_overview_chart(this, u"图表月份"_s, why));
    // Only the first chart decides failure; once it exists the factory is cached, and the other
    // two come from that same factory.
    if (!months_) return false;
    variants_.reset(create_overview_chart(this, u"图表款式"_s, why));
    lengths_.reset(create_overview_chart(this, u"图表字数"_s, why));

    // Six columns match the six cells each row gets in fill_items; the title column stretches and
    // the 180-pixel cap leaves most of the height to the charts.
    items_ = new QTableWidget(this);
    items_->setObjectName(u"表格商品"_s);
    items_->setColumnCount(6);
    items_->setHorizontalHeaderLabels({u"商品ID"_s, u"标题"_s, u"评论数"_s, u"最早"_s, u"最晚"_s, u"已采完"_s});
    items_->setSelectionBehavior(QAbstractItemView::SelectRows);
    items_->setSelectionMode(QAbstractItemView::SingleSelection);
    items_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    items_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    items_->verticalHeader()->hide();
    items_->setMaximumHeight(180);
    attribute_ = new QComboBox(this);
    attribute_->setObjectName(u"组合框款式"_s);

    // Each chart above its row of controls; the attribute's values, the
    // longest list, take the right half.
    const auto chart_box = [this](OverviewChart* chart, const QString& button_name, const QString& file,
                                  QWidget* extra) {
        auto* button = new QPushButton(u"保存图片"_s, this);
        button->setObjectName(button_name);
        connect(button, &QPushButton::clicked, this, [this, chart, file] { save_chart(chart, file); });
        auto* row = new QHBoxLayout;
        // With an extra widget, that widget takes the row's free width and the button sits at its
        // right; without one, a stretch pushes the button to the right edge.
        if (extra) row->addWidget(extra, 1);
        else row->addStretch(1);
        row->addWidget(button);
        auto* box = new QVBoxLayout;
        box->addWidget(chart->widget(), 1);
        box->addLayout(row);
        chart->widget()->setMinimumSize(420, 230);
        return box;
    };
    auto* attribute_row = new QWidget(this);
    auto* attribute_label = new QLabel(u"款式属性："_s, attribute_row);
    attribute_label->setBuddy(attribute_);
    attribute_->setParent(attribute_row);
    auto* attribute_layout = new QHBoxLayout(attribute_row);
    attribute_layout->setContentsMargins(0, 0, 0, 0);
    attribute_layout->addWidget(attribute_label);
    attribute_layout->addWidget(attribute_, 1);
    auto* grid = new QGridLayout;
    grid->addLayout(chart_box(months_.get(), u"按钮保存月份图"_s, u"每月评论数.png"_s, nullptr), 0, 0);
    grid->addLayout(chart_box(lengths_.get(), u"按钮保存字数图"_s, u"字数.png"_s, nullptr), 1, 0);
    // The attribute chart spans both rows of column 1, beside the month chart (row 0) and the
    // length chart (row 1); equal stretches split the width in half.
    grid->addLayout(chart_box(variants_.get(), u"按钮保存款式图"_s, u"款式.png"_s, attribute_row), 0, 1, 2, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(items_);
    layout->addLayout(grid, 1);

    connect(items_, &QTableWidget::itemSelectionChanged, this, &ReviewOverviewWindow::show_selected);
    connect(attribute_, &QComboBox::currentIndexChanged, this, &ReviewOverviewWindow::show_attribute);
    return true;
}

void ReviewOverviewWindow::fill_items() {
    const std::vector<ItemOverview> items = item_overview(store_, item_ids_);
    // One row per item plus row 0 for the total. For example, three items with 10, 5 and 0 reviews
    // give four rows, and row 0 reads "3 个商品" with 15 reviews.
    items_->setRowCount(static_cast<int>(items.size()) + 1);
    const auto set_row = [this](int row, const QStringList& cells, const QString& id) {
        for (int c = 0; c < cells.size(); ++c) {
            auto* cell = new QTableWidgetItem(cells[c]);
            // Every cell carries the row's item id, so show_selected can read it from whichever
            // cell comes first; row 0 carries an empty id.
            cell->setData(Qt::UserRole, id);
            items_->setItem(row, c, cell);
        }
    };
    int total = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const ItemOverview& item = items[i];
        total += item.reviews;
        set_row(static_cast<int>(i) + 1,
                {from_gbk(item.item_id), from_gbk(item.title), QString::number(item.reviews),
                 day_text(item.first_date), day_text(item.last_date), item.complete ? u"是"_s : u"否"_s},
                from_gbk(item.item_id));
    }
    set_row(0, {u"全部"_s, QString::number(items.size()) + u" 个商品"_s, QString::number(total), {}, {}, {}}, {});
    items_->selectRow(0);
    show_selected();
}

void ReviewOverviewWindow::show_selected() {
    const QList<QTableWidgetItem*> selected = items_->selectedItems();
    // An empty id means the total row or no selection at all; both summarise every item of the
    // window's list.
    const QString id = selected.isEmpty() ? QString() : selected.front()->data(Qt::UserRole).toString();
    std::vector<std::string> ids;
    if (id.isEmpty()) ids = item_ids_;
    else ids.push_back(to_gbk(id));
    *summary_ = summarize_reviews(store_, ids);

    ChartData months{u"每月评论数"_s, {}, false};
    for (const CountOf& month : summary_->months) months.bars.append({QString::fromStdString(month.name), month.count});
    months_->show_data(months);
    ChartData lengths{u"评论字数"_s, {}, false};
    // One bar per entry of kLengthSteps, labelled "≥N 字", with at_least read at the same index.
    for (size_t i = 0; i < kLengthSteps.size(); ++i)
        lengths.bars.append({u"≥"_s + QString::number(kLengthSteps[i]) + u" 字"_s, summary_->at_least[i]});
    lengths_->show_data(lengths);

    const QString kept = attribute_->currentText();
    // Signals stay blocked while the list is cleared and refilled, so show_attribute does not run
    // for each passing index; it runs once below with the final choice.
    const QSignalBlocker blocker(attribute_);
    attribute_->clear();
    for (const AttributeCounts& a : summary_->attributes) attribute_->addItem(from_gbk(a.name));
    const int again = attribute_->findText(kept);
    // If the previous attribute name is missing, the first entry is chosen; with no attributes the
    // box stays empty and its index reads -1.
    attribute_->setCurrentIndex(again >= 0 ? again : 0);
    show_attribute();
}

void ReviewOverviewWindow::show_attribute() {
    ChartData data{u"款式"_s, {}, true};
    const int index = attribute_->currentIndex();
    if (index >= 0 && index < static_cast<int>(summary_->attributes.size())) {
        const AttributeCounts& a = summary_->attributes[index];
        data.title = from_gbk(a.name);
        for (const CountOf& value : a.top) data.bars.append({from_gbk(value.name), value.count});
        // Values beyond the top list are folded into a single "其他" bar, shown only when some
        // remain.
        if (a.other > 0) data.bars.append({u"其他"_s, a.other});
    }
    variants_->show_data(data);
}

void ReviewOverviewWindow::save_chart(OverviewChart* chart, const QString& name) {
    const QString file = desktop_.choose_save_file(this, u"保存图片"_s, QDir::home().filePath(name),
                                                   u"PNG 图片(*.png)"_s);
    if (file.isEmpty()) return;
    // A name without the extension, in any letter case, gets ".png" appended: "chart" becomes
    // "chart.png", while "Chart.PNG" stays as it is.
    const QString path = file.endsWith(u".png"_s, Qt::CaseInsensitive) ? file : file + u".png"_s;
    if (!chart->save_png(path))
        messages_.show_message("图片未能保存："_gbk + to_gbk(path), "信息："_gbk, MessageIcon::warning,
                               MessageButtons::ok);
}

}  // namespace qm

// The overview's charts on Qt Charts, a module the window program loads when
// the overview first opens (see ui/overview_charts.h). It links nothing of
// the core.
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QEvent>
#include <QHorizontalBarSeries>
#include <QPalette>
#include <QValueAxis>

#include <memory>

#include "ui/overview_charts.h"

namespace {

// A chart view whose theme follows the widget's palette, so the chart turns light or dark with the
// window.
class ChartView : public QChartView {
public:
    explicit ChartView(QWidget* parent) : QChartView(new QChart, parent) {
        setRenderHint(QPainter::Antialiasing);
        chart()->legend()->hide();
        follow_palette();
    }

protected:
    // Both the widget's own palette change and an application-wide one re-pick the theme before
    // the base class handles the event.
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
            follow_palette();
        QChartView::changeEvent(event);
    }

private:
    // A window colour with lightness below 128 on Qt's 0–255 scale counts as dark. The theme is
    // set only when it differs from the current one.
    void follow_palette() {
        const bool dark = palette().color(QPalette::Window).lightness() < 128;
        const QChart::ChartTheme theme = dark ? QChart::ChartThemeDark : QChart::ChartThemeLight;
        if (chart()->theme() != theme) chart()->setTheme(theme);
        chart()->legend()->hide();
    }
};

class Chart : public qm::OverviewChart {
public:
    // The view is a child of `parent`, which owns and deletes it. The name becomes its objectName.
    Chart(QWidget* parent, const QString& name) : view_(new ChartView(parent)) { view_->setObjectName(name); }

    QWidget* widget() override { return view_; }

    // Each call rebuilds the chart from scratch. removeAllSeries drops the old series, but
    // removeAxis only detaches an axis and hands it back to the caller, so each one is deleted
    // here.
    void show_data(const qm::ChartData& data) override {
        QChart* chart = view_->chart();
        chart->removeAllSeries();
        for (QAbstractAxis* axis : chart->axes()) {
            chart->removeAxis(axis);
            delete axis;
        }
        chart->setTitle(data.title);
        auto* set = new QBarSet(data.title);
        QStringList labels;
        int most = 0;
        // Lying bars are drawn bottom up: the list's first goes last.
        for (qsizetype i = 0; i < data.bars.size(); ++i) {
            // For example, with three lying bars, i = 0 takes bars[2], so bars[0] is appended last
            // and shows at the top.
            const qm::ChartBar& bar = data.bars[data.horizontal ? data.bars.size() - 1 - i : i];
            *set << bar.count;
            labels << bar.label;
            most = std::max(most, bar.count);
        }
        QAbstractBarSeries* series = data.horizontal ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries)
                                                     : static_cast<QAbstractBarSeries*>(new QBarSeries);
        series->append(set);
        series->setLabelsVisible(true);
        chart->addSeries(series);
        auto* categories = new QBarCategoryAxis;
        categories->append(labels);
        categories->setTruncateLabels(false);
        // Many months stand upright beside each other.
        if (!data.horizontal && labels.size() > 6) categories->setLabelsAngle(-90);
        auto* values = new QValueAxis;
        // Leaves headroom of a tenth plus one above the tallest bar: 25 gives 25 + 2 + 1 = 28.
        // With no bars or all zeros, the range is still 0 to 1.
        values->setRange(0, std::max(1, most + most / 10 + 1));
        values->setLabelFormat(QStringLiteral("%d"));
        // Lying charts swap the axes: the labels run down the left side and the counts along the
        // bottom.
        chart->addAxis(categories, data.horizontal ? Qt::AlignLeft : Qt::AlignBottom);
        chart->addAxis(values, data.horizontal ? Qt::AlignBottom : Qt::AlignLeft);
        // Attaching works only once the series and both axes have been added to the chart, as done
        // above.
        series->attachAxis(categories);
        series->attachAxis(values);
    }

    // Renders the view as it currently looks into a pixmap and writes it. Returns false when the
    // save fails.
    bool save_png(const QString& file) override { return view_->grab().save(file, "PNG"); }

private:
    ChartView* view_;  // owned by its parent
};

}  // namespace

// C linkage keeps the exported symbol named exactly as kCreateOverviewChart, so the program can
// look it up when it loads the module. The caller owns the returned Chart; its widget belongs to
// `parent`.
extern "C" Q_DECL_EXPORT qm::OverviewChart* qm_create_overview_chart(QWidget* parent, const QString& object_name) {
    return new Chart(parent, object_name);
}

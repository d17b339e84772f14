#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace qm {

struct ChartBar {
    QString label;
    int count = 0;
};

// One chart of the review overview: its bars in order, upright (months,
// lengths) or lying (an attribute's values, the first at the top).
struct ChartData {
    QString title;
    QList<ChartBar> bars;
    bool horizontal = false;
};

// A chart of the review overview. Drawn by a module of its own on Qt Charts,
// which the program loads when the overview first opens, so its start does
// not load Qt Charts. The chart follows the palette, light or dark.
class OverviewChart {
public:
    virtual ~OverviewChart() = default;
    // The chart's view, a child of the parent given at creation.
    virtual QWidget* widget() = 0;
    virtual void show_data(const ChartData& data) = 0;
    // The chart as a PNG image; false when the file could not be written.
    virtual bool save_png(const QString& file) = 0;
};

using CreateOverviewChart = OverviewChart* (*)(QWidget* parent, const QString& object_name);
inline constexpr const char* kCreateOverviewChart = "qm_create_overview_chart";

// A chart from the module, or null with `why` when it cannot be loaded.
OverviewChart* create_overview_chart(QWidget* parent, const QString& object_name, QString& why);

}  // namespace qm

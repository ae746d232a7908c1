#pragma once
// A simple vertical bar chart: a centred title, a vertical axis with evenly spaced value
// divisions and light grid lines, a horizontal axis with one tick and label per bar, and one
// green bar per value with the value above it. Everything comes from the data source each time
// the chart is drawn. A maximum of 0 draws no bars (their ticks, texts and values still show).
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include <memory>
#include <vector>

class PillarView;

class PillarValue {
public:
    QString text;
    float value = 0;
};

class PillarViewDataSource {
public:
    virtual ~PillarViewDataSource() = default;
    virtual QString titleOfPillView(PillarView* v) = 0;
    virtual quint64 numberOfPillarView(PillarView* v) = 0;
    virtual quint64 maxNumberVerticalOfPillar(PillarView* v) = 0;
    virtual quint64 countVerticalOfPillar(PillarView* v) = 0;
    virtual std::shared_ptr<PillarValue> pillarViewItemForRowAtIndex(PillarView* v, int index) = 0;
};

class PillarView : public QWidget {
    Q_OBJECT
public:
    // What a drawing puts where, in the view's points. Each text's rectangle is measured in the
    // font that draws it.
    struct Division {
        double y;
        QString label;
        QRectF labelRect;
    };
    struct Bar {
        double centreX;
        double height;  // 0 draws no bar
        QString text;
        QString valueLabel;
        QRectF textRect;
        QRectF valueRect;
    };
    struct Layout {
        QString title;
        QRectF titleRect;
        std::vector<Division> divisions;
        std::vector<Bar> bars;
        double slotWidth = 0;
    };
    // The space between the vertical axis and the division labels to its right.
    static constexpr double kLabelGap = 2;

    explicit PillarView(const QRectF& frame, QWidget* parent = nullptr);

    PillarViewDataSource* dataSource() const { return dataSource_; }
    void setDataSource(PillarViewDataSource* d) { dataSource_ = d; }
    // The chart is redrawn whenever the view is drawn; nothing to do here.
    void reloadData() {}
    Layout layoutChart();

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    PillarViewDataSource* dataSource_ = nullptr;
};

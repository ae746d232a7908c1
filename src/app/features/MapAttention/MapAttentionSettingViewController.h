#pragma once
// "设置" of map attention: how the footprint map shows points (all, satellite or network ones,
// and the largest accuracy radius), the locating mode in force, and whether and when the
// user's own positions are uploaded. Each section is an option view holding its choice until
// the user leaves; leaving saves the three into the shared settings and writes them to the
// server.
#include <QtCore/QPointer>
#include <QtCore/QVariantMap>
#include <QtWidgets/QWidget>

#include "basescreens/BaseViewController.h"
#include "foundation/PNSkinImages.h"

class QLabel;
class QLineEdit;
class MapAttentionSettingModel;
class UIStaticTableView;
namespace platform {
class Button;
class ImageView;
}

// A column of option rows of which one is chosen, each with a check mark at the right.
class MapAttentionOptionView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kCheckOn = QString::fromLatin1(PNSkinImages::kChoiceOn);
    static inline const QString kCheckOff = QString::fromLatin1(PNSkinImages::kChoiceOff);

    using QWidget::QWidget;
    int m_iSelectedIndex() const { return selected_; }
    // A row tap: that row is chosen.
    virtual void clickBtn(int row);
    platform::Button* rowButton(int row) const { return rows_.value(row); }
    platform::ImageView* checkMark(int row) const { return checks_.value(row); }
    virtual void saveData() = 0;

protected:
    // A full-width row at y; answers its button (tag 1000 + row).
    platform::Button* addRow(double y, double height, int row);
    void redrawChecks();

    int selected_ = -1;
    QList<platform::Button*> rows_;
    QList<platform::ImageView*> checks_;
};

class MapAttentionDrawView : public MapAttentionOptionView {
    Q_OBJECT
public:
    static constexpr double kHeight = 280;
    explicit MapAttentionDrawView(QWidget* parent = nullptr);
    QLineEdit* textField() const { return textField_; }
    void clickBtn(int row) override;
    void saveData() override;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QLineEdit* textField_ = nullptr;
};

class MapAttentionModeView : public MapAttentionOptionView {
    Q_OBJECT
public:
    static constexpr double kRowHeights[3] = {89, 73, 65};
    explicit MapAttentionModeView(QWidget* parent = nullptr);
    static double buttonHeight(int row) { return row >= 0 && row < 3 ? kRowHeights[row] : 0; }
    QLabel* describe(int row) const { return texts_.value(row); }
    void saveData() override;

private:
    QList<QLabel*> texts_;
};

class MapAttentionUploadView : public MapAttentionOptionView {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 55;
    static inline const QString kClearedPeriod = QStringLiteral("00:00~00:00");

    explicit MapAttentionUploadView(QWidget* parent = nullptr);
    void clickBtn(int row) override;
    // The period rows answer only while "定时上传" is chosen.
    void setSelectBtnStatus(bool on);
    // Opens the hour-range picker for period i (0 to 2).
    void clickSelectTimeBtn(int period);
    // The picker's answer for period i.
    void applyPeriod(int period, const QVariant& result);
    // Removes the picker's cover.
    void clickHudBtn();
    QLabel* periodLabel(int period) const { return periods_.value(period); }
    platform::Button* periodButton(int period) const { return periodButtons_.value(period); }
    QWidget* hud() const { return hud_; }
    void saveData() override;

private:
    QList<QLabel*> periods_;
    QList<platform::Button*> periodButtons_;
    QPointer<QWidget> hud_;
};

class MapAttentionSettingViewController : public BaseViewController {
    Q_OBJECT
public:
    explicit MapAttentionSettingViewController(QObject* parent = nullptr);

    MapAttentionDrawView* drawView() const { return drawView_; }
    MapAttentionModeView* modeView() const { return modeView_; }
    MapAttentionUploadView* uploadView() const { return uploadView_; }
    // What leaving sends to the server for these settings.
    static QVariantMap serverDictionary(const MapAttentionSettingModel& settings);

    void backAnimated(bool animated) override;

protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

private:
    void save();

    UIStaticTableView* table_ = nullptr;
    MapAttentionDrawView* drawView_ = nullptr;
    MapAttentionModeView* modeView_ = nullptr;
    MapAttentionUploadView* uploadView_ = nullptr;
    bool saved_ = false;
};

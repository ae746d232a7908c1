#pragma once
// "更换主题": the five skins as a two-column grid of previews with their names; the skin in
// use is marked, and a tap on another preview switches the whole app to it at once.
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QSizeF>
#include <memory>

#include "basescreens/BaseViewController.h"
#include "ChangeSkin_Cell.h"

#include "ui/ScrollView.h"

class ChangeSkin_VC : public BaseViewController {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("更换主题");
    static constexpr double kWidthRatio = 0.32;
    static constexpr double kAspect = 0.56;
    static constexpr double kVerticalInset = 5;

    explicit ChangeSkin_VC(QObject* parent = nullptr);

    const QList<std::shared_ptr<ChangeSkin_CellData>>& collectionItems() const { return collectionItems_; }
    QSizeF cellSize() const { return cellSize_; }
    // The cells shown, in the theme's order.
    QList<ChangeSkin_Cell*> cells() const;
    platform::ScrollView* collectionView() const { return collectionView_; }
    void _handleSelectedSkinWithCell(ChangeSkin_Cell* cell);
    void appStyleChanged(quint64 style) override;

protected:
    void viewDidLoad() override;

private:
    void reloadCollection();

    QPointer<platform::ScrollView> collectionView_;
    QList<std::shared_ptr<ChangeSkin_CellData>> collectionItems_;
    QList<QPointer<ChangeSkin_Cell>> cells_;
    QSizeF cellSize_;
};

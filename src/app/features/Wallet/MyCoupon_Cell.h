#pragma once
// One offer of a wallet: its text, why it was granted and "有效期：yyyy.MM.dd~yyyy.MM.dd" in
// local time.
#include <memory>

#include "uikit/UITableViewCellEx.h"

class CD_WalletAccount_Preferentials;
class QLabel;

class MyCoupon_Cell : public UITableViewCellEx {
    Q_OBJECT
public:
    explicit MyCoupon_Cell(const QString& reuseIdentifier = QStringLiteral("tableCell"), QWidget* parent = nullptr);
    void setModel(const std::shared_ptr<CD_WalletAccount_Preferentials>& model);
    double cellHeight() const { return height_; }
    QStringList texts() const;
    static QString validityText(qint64 fromMs, qint64 toMs);

private:
    QList<QLabel*> labels_;
    double height_ = 0;
};

#pragma once
// One payment-method row of the charge screen: its method (0 the payment service, 1 a second
// method for which nothing is implemented) and whether it is the chosen one, shown as its
// accessory mark.
#include "uikit/UITableViewCellEx.h"

class Charge_Cell : public UITableViewCellEx {
    Q_OBJECT
public:
    static constexpr double kHeight = 56;
    static constexpr double kMarkSize = 25;

    Charge_Cell(platform::TableViewCell::Style style, const QString& reuseIdentifier, QWidget* parent = nullptr);

    quint64 platformType() const { return platformType_; }
    void setPlatformType(quint64 type) { platformType_ = type; }
    bool selectedStatus() const { return selectedStatus_; }
    void setSelectedStatus(bool selected);

private:
    quint64 platformType_ = 0;
    bool selectedStatus_ = false;
};

#pragma once
// The group chooser: the user's quns, one or several to mark, and done. The marks live on the
// qun records (tempSelected) and are set afresh when the list is built: with several allowed,
// every preset id is marked, else the first one only; a filtered qun is never listed nor
// chosen. Done with nothing marked asks for a choice; otherwise the opener acts on the ids.
#include <QtCore/QStringList>

#include <functional>
#include <memory>

#include "basescreens/BaseTable_ViewController.h"
#include "features/Contacts/ContactCells.h"

class CD_Qun;

class QunChoose_Cell : public ContactCell_User {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 56;
    static inline const QString kChosenGlyph = QString(QChar(0xE849));
    static inline const QString kNotChosenGlyph = QString(QChar(0xE854));

    explicit QunChoose_Cell(const QString& reuseIdentifier, QWidget* parent = nullptr);
    bool chosen() const { return chosen_; }
    void setChosen(bool chosen);
    std::shared_ptr<CD_Qun> qun() const { return qun_; }
    void setQun(const std::shared_ptr<CD_Qun>& qun);

private:
    bool chosen_ = false;
    std::shared_ptr<CD_Qun> qun_;
};

class QunChoose_VC : public BaseTable_ViewController {
    Q_OBJECT
public:
    static inline const QString kNothingChosenText = QStringLiteral("请选择群组");

    explicit QunChoose_VC(QObject* parent = nullptr);

    QStringList filterQids;
    bool mutiChoose = false;
    std::function<void(QunChoose_VC*)> chosenAction;
    // Set by the opener before the list is built: the ids marked when the screen opens.
    void setChooseQids(const QStringList& qids) { presetQids_ = qids; }
    // The ids of the listed quns marked now, in list order.
    QStringList chooseQids() const;
    const QList<std::shared_ptr<CD_Qun>>& quns() const { return quns_; }

    void _handleRightDone();

    int numberOfRows(platform::TableView* tv, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView* tv, const platform::IndexPath& ip) override;

protected:
    void viewDidLoad() override;

private:
    QStringList presetQids_;
    QList<std::shared_ptr<CD_Qun>> quns_;
};

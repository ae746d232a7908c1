#pragma once
// The contacts tab's root screen, a plain stand-in until the contact screens replace it: the
// stored organisations, each a section of its members by name; a tap opens the one-to-one chat
// with the member in that organisation. Reloaded each time it comes on screen.
#include <QtCore/QList>
#include <QtCore/QString>

#include "AppCore/BaseTable_ViewController.h"

class Contact_VC : public BaseTable_ViewController {
    Q_OBJECT
public:
    struct Member {
        QString uid;
        QString name;
    };
    struct Section {
        QString orgId;
        QString title;
        QList<Member> members;
    };

    explicit Contact_VC(QObject* parent = nullptr);

    // Reads the organisations and their members from the object store.
    void reloadData() override;
    const QList<Section>& sections() const { return sections_; }

    int numberOfSections(platform::TableView* tv) override;
    int numberOfRows(platform::TableView* tv, int section) override;
    QString titleForHeader(platform::TableView* tv, int section) override;
    qreal heightForHeader(platform::TableView* tv, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool hasNoTableItems() const override { return sections_.isEmpty(); }

private:
    QList<Section> sections_;
};

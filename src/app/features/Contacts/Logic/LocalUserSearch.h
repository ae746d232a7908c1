#pragma once
// The matching of the local people search, apart from its screen: named sections of person
// rows, each row's pinyin and display name folded once when the rows are loaded, and a search
// that folds only the typed text. In each section the rows whose pinyin contains the text come
// first, in section order, then those whose display name contains it, unless a row of the same
// uid is already among the hits; both tests ignore case and diacritics.
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

class CD_User_Protocol;

class LocalUserSearch {
public:
    using Row = std::shared_ptr<CD_User_Protocol>;
    struct Section {
        QString title;
        QList<Row> hits;
    };

    // Starts a section; the rows added next belong to it.
    void addSection(const QString& title);
    // Adds a row to the last section, with the texts it is matched on.
    void addRow(const Row& row, const QString& pinyin, const QString& displayName);
    void addRow(const Row& row);
    void clear();

    QStringList sectionTitles() const;
    // The hits per section, every section present (empty when nothing matched). An empty
    // text matches nothing.
    QList<Section> search(const QString& text) const;

private:
    struct Entry {
        Row row;
        int person;      // the uid as a small number, for the search's one-per-person test
        QString pinyin;  // folded
        QString name;    // folded
    };
    struct Rows {
        QString title;
        QList<Entry> entries;
    };
    QList<Rows> sections_;
    QHash<QString, int> personIds_;
};

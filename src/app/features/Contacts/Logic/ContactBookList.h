#pragma once
// The address-book picker's entries apart from its screen: one entry per card that has a
// number (its last one), sorted by the pinyin of the name with a plain case-sensitive
// comparison, in sections by the first character of that pinyin ("A" and "a" apart, the
// empty name its own section), and a search that lists the pinyin matches, then the name
// matches, then the number matches, each entry once, ignoring case and diacritics.
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>

#include <memory>
#include <vector>

namespace platform {
struct AddressCard;
}

// One address-book entry. Setting the name works out its pinyin and index letter.
class PNContactItem {
public:
    QString name() const { return name_; }
    void setName(const QString& name);
    QString number;
    QString pinyin() const { return pinyin_; }
    QString initial() const { return initial_; }
    bool selected = false;

    // The number as requests carry it: every "-" removed, everything else kept.
    QString sentNumber() const;

private:
    friend class ContactBookList;
    QString name_;
    QString pinyin_;
    QString initial_;
};

class ContactBookList {
public:
    using Item = std::shared_ptr<PNContactItem>;
    struct Section {
        QString key;
        QList<Item> items;
    };

    // The name an address card is listed under: the formatted name, else the given name and
    // the family name ("given family" when both are there), else the one there is.
    static QString nameOfCard(const platform::AddressCard& card);

    // Builds the entries, sections and search texts from the cards.
    void load(const QList<platform::AddressCard>& cards);

    const QList<Item>& items() const { return items_; }
    const QList<Section>& sections() const { return sections_; }
    QStringList sectionKeys() const;

    // The three-pass search; an empty text finds nothing.
    QList<Item> search(const QString& text) const;

    // The chosen entries in list order, as the request's "user_list" wants them.
    QVariantList chosenUserList() const;

private:
    // The three texts of each entry, folded once, side by side in list order for the scan.
    struct Folded {
        QString pinyin, name, number;
    };
    QList<Item> items_;
    QList<Section> sections_;
    std::vector<Folded> folded_;
};

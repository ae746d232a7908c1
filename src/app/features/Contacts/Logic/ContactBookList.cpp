#include "ContactBookList.h"

#include <QtCore/QVariantMap>

#include <algorithm>

#include "foundation/PNStringExtension.h"
#include "contacts/AddressBook.h"

void PNContactItem::setName(const QString& name) {
    name_ = name.isNull() ? QStringLiteral("") : name;
    pinyin_ = PNString::pinYin(name_);
    initial_ = pinyin_.isEmpty() ? QStringLiteral("") : pinyin_.left(1);
}

QString PNContactItem::sentNumber() const {
    QString out = number;
    out.remove(QLatin1Char('-'));
    return out;
}

QString ContactBookList::nameOfCard(const platform::AddressCard& card) {
    if (!card.formattedName.isEmpty()) return card.formattedName;
    if (!card.givenName.isEmpty() && !card.familyName.isEmpty())
        return QStringLiteral("%1 %2").arg(card.givenName, card.familyName);
    // A card with a family name alone keeps it rather than showing no name.
    return card.givenName.isEmpty() ? card.familyName : card.givenName;
}

void ContactBookList::load(const QList<platform::AddressCard>& cards) {
    items_.clear();
    sections_.clear();
    folded_.clear();
    items_.reserve(cards.size());
    for (const platform::AddressCard& card : cards) {
        // The last number of the card is the one listed; a card without one is not.
        if (card.phones.isEmpty() || card.phones.constLast().isEmpty()) continue;
        auto item = std::make_shared<PNContactItem>();
        item->setName(nameOfCard(card));
        item->number = card.phones.constLast();
        items_.append(std::move(item));
    }
    // Plain comparison of UTF-16 units: digits and signs, then capitals, then small letters.
    // Entries of equal pinyin keep the address book's order.
    std::stable_sort(items_.begin(), items_.end(),
                     [](const Item& a, const Item& b) { return QString::compare(a->pinyin_, b->pinyin_) < 0; });
    folded_.reserve(size_t(items_.size()));
    for (const Item& item : std::as_const(items_)) {
        folded_.push_back({PNString::searchFold(item->pinyin_), PNString::searchFold(item->name_),
                           PNString::searchFold(item->number)});
        if (sections_.isEmpty() || sections_.constLast().key != item->initial_) {
            sections_.append(Section{item->initial_, {}});
        }
        sections_.last().items.append(item);
    }
}

QStringList ContactBookList::sectionKeys() const {
    QStringList keys;
    keys.reserve(sections_.size());
    for (const Section& s : sections_) keys << s.key;
    return keys;
}

QList<ContactBookList::Item> ContactBookList::search(const QString& text) const {
    if (text.isEmpty()) return {};
    const QString folded = PNString::searchFold(text);
    // One scan sorts each entry into the pass that would first find it, which gives the
    // three passes' order with each entry listed once.
    std::vector<qsizetype> byPinyin, byName, byNumber;
    for (size_t i = 0; i < folded_.size(); ++i) {
        const Folded& f = folded_[i];
        if (f.pinyin.contains(folded)) byPinyin.push_back(qsizetype(i));
        else if (f.name.contains(folded)) byName.push_back(qsizetype(i));
        else if (f.number.contains(folded)) byNumber.push_back(qsizetype(i));
    }
    QList<Item> hits;
    hits.reserve(qsizetype(byPinyin.size() + byName.size() + byNumber.size()));
    for (const auto* pass : {&byPinyin, &byName, &byNumber})
        for (const qsizetype i : *pass) hits.append(items_[i]);
    return hits;
}

QVariantList ContactBookList::chosenUserList() const {
    QVariantList list;
    for (const Item& item : items_) {
        if (!item->selected) continue;
        list.append(QVariantMap{{QStringLiteral("phone"), item->sentNumber()},
                                {QStringLiteral("name"), item->name()},
                                {QStringLiteral("nickname"), item->name()}});
    }
    return list;
}

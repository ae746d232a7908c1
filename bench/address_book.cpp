// The address-book picker at the size of a large phone book: importing 20,000 vCard cards
// (reading, pinyin, sort, sections, search texts) against plain Qt and ICU doing the same job
// (the lines split by hand, each card's name and last number taken, each ideograph's reading
// asked of ICU once and kept in a hash, the entries sorted and cut into sections by initial,
// the three search texts folded), and one search over the entries against a bare scan of their
// three folded texts.
#include <benchmark/benchmark.h>

#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QStringList>

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "support/BenchProgram.h"
#include "support/BestInTurns.h"
#include "foundation/PNStringExtension.h"
#include "features/Contacts/Logic/ContactBookList.h"
#include "support/MeanTimeReporter.h"
#include "contacts/AddressBook.h"

namespace {

constexpr int kCards = 20000;
constexpr int kImportRounds = 5;
const QString kQuery = QStringLiteral("zhou");

// Family names, given-name characters and some Latin names, as a phone book mixes them.
const QString kFamily = QStringLiteral("张王李赵陈刘杨黄周吴徐孙胡朱高林何郭马罗");
const QString kGiven = QStringLiteral("伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀英华");
const char* const kLatin[] = {"Zoe", "Adam", "anna", "Bob Smith", "Chen Wei", "Mary-Jane", "li lei", "Tom"};

// The names of one round: every round's differ, so no round reads another's from a memo.
QStringList namesOfRound(int round) {
    QStringList names;
    names.reserve(kCards);
    for (int i = 0; i < kCards; ++i) {
        if (i % 10 == 9) {
            names << QStringLiteral("%1 %2").arg(QLatin1String(kLatin[i % 8])).arg(round * kCards + i);
            continue;
        }
        QString n;
        n += kFamily.at(i % kFamily.size());
        n += kGiven.at((i / 20) % kGiven.size());
        if (i % 3) n += kGiven.at((i / 7 + round) % kGiven.size());
        n += QString::number(round * kCards + i);
        names << n;
    }
    return names;
}

QByteArray vcardsOf(const QStringList& names) {
    QByteArray out;
    out.reserve(names.size() * 90);
    for (int i = 0; i < names.size(); ++i) {
        out += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + names[i].toUtf8() + "\r\nTEL;TYPE=CELL:138-" +
               QByteArray::number(10000000 + i) + "\r\n";
        if (i % 4 == 0) out += "TEL;TYPE=HOME:010-" + QByteArray::number(5000000 + i) + "\r\n";
        out += "END:VCARD\r\n";
    }
    return out;
}

struct Folded {
    QString pinyin, name, number;
};

// The plain import: what ContactBookList::load makes of AddressBook::parse, with nothing but Qt
// and ICU. The ideographs of names are read one by one, as ICU's Han-Latin rules read them, and a
// blank separates two ideographs or an ideograph and a letter.
struct PlainEntry {
    QString name, number, pinyin, initial;
};
struct PlainBook {
    std::vector<PlainEntry> entries;
    std::vector<std::pair<QString, size_t>> sections;  // initial, first entry
    std::vector<Folded> folded;
};

qint64 plainImport(const QByteArray& bytes, PlainBook& book) {
    // Made once and kept, as the app keeps its transliterator and readings.
    static UErrorCode status = U_ZERO_ERROR;
    static const std::unique_ptr<icu::Transliterator> t(icu::Transliterator::createInstance(
        icu::UnicodeString::fromUTF8("Han-Latin; Latin-ASCII"), UTRANS_FORWARD, status));
    if (U_FAILURE(status) || !t) return -1;
    static QHash<char16_t, QString> readings;
    const auto reading = [&](char16_t c) -> const QString& {
        auto found = readings.find(c);
        if (found == readings.end()) {
            icu::UnicodeString u(static_cast<UChar>(c));
            t->transliterate(u);
            found = readings.insert(c, QString(reinterpret_cast<const QChar*>(u.getBuffer()), u.length()));
        }
        return *found;
    };
    const auto ideograph = [](char16_t c) { return c >= 0x4E00 && c <= 0x9FFF; };
    const auto letter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };

    QElapsedTimer timer;
    timer.start();
    book = PlainBook{};
    QString name, number;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', pos);
        if (end < 0) end = bytes.size();
        const QByteArray line = QByteArray::fromRawData(bytes.constData() + pos, end - pos).trimmed();
        pos = end + 1;
        if (line.startsWith("FN:")) {
            name = QString::fromUtf8(line.mid(3));
        } else if (line.startsWith("TEL")) {
            number = QString::fromUtf8(line.mid(line.indexOf(':') + 1));
        } else if (line == "END:VCARD") {
            QString pinyin;
            pinyin.reserve(name.size() * 4);
            char16_t previous = 0;
            for (const QChar q : std::as_const(name)) {
                const char16_t c = q.unicode();
                if (previous && ((ideograph(previous) && (ideograph(c) || letter(c))) || (ideograph(c) && letter(previous))))
                    pinyin += QLatin1Char(' ');
                if (ideograph(c)) pinyin += reading(c);
                else pinyin += q;
                previous = c;
            }
            const QString initial = pinyin.left(1);
            book.entries.push_back({name, number, pinyin, initial});
            name.clear();
            number.clear();
        }
    }
    std::stable_sort(book.entries.begin(), book.entries.end(),
                     [](const PlainEntry& a, const PlainEntry& b) { return QString::compare(a.pinyin, b.pinyin) < 0; });
    book.folded.reserve(book.entries.size());
    for (size_t i = 0; i < book.entries.size(); ++i) {
        const PlainEntry& e = book.entries[i];
        book.folded.push_back({PNString::searchFold(e.pinyin), PNString::searchFold(e.name), PNString::searchFold(e.number)});
        if (book.sections.empty() || book.sections.back().first != e.initial) book.sections.emplace_back(e.initial, i);
    }
    const qint64 spent = timer.nsecsElapsed();
    return book.entries.size() == size_t(kCards) ? spent : -1;
}

qint64 importBook(const QByteArray& bytes) {
    QElapsedTimer timer;
    timer.start();
    ContactBookList book;
    book.load(platform::AddressBook::parse(bytes));
    benchmark::DoNotOptimize(book.sections().size());
    const qint64 spent = timer.nsecsElapsed();
    return book.items().size() == kCards ? spent : -1;
}

ContactBookList& searchBook() {
    static ContactBookList book;
    return book;
}

std::vector<Folded>& foldedTexts() {
    static std::vector<Folded> folded;
    return folded;
}

void BM_Search(benchmark::State& state) {
    for (auto _ : state) {
        const auto hits = searchBook().search(kQuery);
        benchmark::DoNotOptimize(hits.constData());
    }
}

void BM_BareFoldedScanOfThreeTexts(benchmark::State& state) {
    for (auto _ : state) {
        const QString needle = PNString::searchFold(kQuery);
        int found = 0;
        for (const Folded& f : foldedTexts())
            found += f.pinyin.contains(needle) || f.name.contains(needle) || f.number.contains(needle) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
}

BENCHMARK(BM_Search)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareFoldedScanOfThreeTexts)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);

    // Import against ICU alone, taken in turns, each round with names never seen before.
    std::vector<QStringList> names;
    std::vector<QByteArray> files;
    for (int r = 0; r < kImportRounds * 2; ++r) {
        names.push_back(namesOfRound(r));
        files.push_back(vcardsOf(names.back()));
    }
    int importRound = 0, plainRound = 0;
    PlainBook plainBook;
    const auto [imported, plainAlone] = bestInTurns(
        kImportRounds, [&] { return importBook(files[size_t(importRound++)]); },
        [&] { return plainImport(files[size_t(kImportRounds + plainRound++)], plainBook); });

    searchBook().load(platform::AddressBook::parse(files.front()));
    for (const auto& item : searchBook().items())
        foldedTexts().push_back(
            {PNString::searchFold(item->pinyin()), PNString::searchFold(item->name()), PNString::searchFold(item->number)});

    MeanTimeReporter summary;
    benchsupport::runBenchmarks(argc, argv, &summary);

    if (imported > 0 && plainAlone > 0)
        std::printf("\nimport of %d cards (read, pinyin, sort, sections): %.1f ms; plain Qt and ICU doing the "
                    "same: %.1f ms; ratio %.2fx (goal 1.3 or less), load %s\n",
                    kCards, imported / 1e6, plainAlone / 1e6, double(imported) / double(plainAlone),
                    qPrintable(machineLoad()));
    const auto& t = summary.timePerRun;
    if (t.count("BM_Search") && t.count("BM_BareFoldedScanOfThreeTexts"))
        std::printf("one search of %d entries / bare folded scan of pinyin, name and number: %.2fx\n", kCards,
                    t.at("BM_Search") / t.at("BM_BareFoldedScanOfThreeTexts"));
    return 0;
}

// The address-book picker at the size of a large phone book: importing 20,000 vCard cards
// (reading, pinyin, sort, sections) against the ICU transliteration of the same names alone,
// and one search over the entries against a bare scan of their three folded texts.
#include <benchmark/benchmark.h>

#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QStringList>

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "BestInTurns.h"
#include "Foundation/PNStringExtension.h"
#include "MainViews/Contacts/Logic/ContactBookList.h"
#include "MeanTimeReporter.h"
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

// ICU alone, the same transliteration the app asks of it, one name at a time.
qint64 transliterateAlone(const QStringList& names) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> t(icu::Transliterator::createInstance(
        icu::UnicodeString::fromUTF8("Han-Latin; Latin-ASCII"), UTRANS_FORWARD, status));
    if (U_FAILURE(status)) return -1;
    QElapsedTimer timer;
    timer.start();
    qsizetype total = 0;
    for (const QString& name : names) {
        icu::UnicodeString u(reinterpret_cast<const UChar*>(name.utf16()), int32_t(name.size()));
        t->transliterate(u);
        total += u.length();
    }
    benchmark::DoNotOptimize(total);
    return timer.nsecsElapsed();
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

struct Folded {
    QString pinyin, name, number;
};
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
    int importRound = 0, icuRound = 0;
    const auto [imported, icuAlone] = bestInTurns(
        kImportRounds, [&] { return importBook(files[size_t(importRound++)]); },
        [&] { return transliterateAlone(names[size_t(kImportRounds + icuRound++)]); });

    searchBook().load(platform::AddressBook::parse(files.front()));
    for (const auto& item : searchBook().items())
        foldedTexts().push_back(
            {PNString::searchFold(item->pinyin()), PNString::searchFold(item->name()), PNString::searchFold(item->number)});

    benchmark::Initialize(&argc, argv);
    MeanTimeReporter summary;
    benchmark::RunSpecifiedBenchmarks(&summary);

    if (imported > 0 && icuAlone > 0)
        std::printf("\nimport of %d cards (read, pinyin, sort, sections): %.1f ms; ICU transliteration of the "
                    "names alone: %.1f ms; ratio %.2fx\n",
                    kCards, imported / 1e6, icuAlone / 1e6, double(imported) / double(icuAlone));
    const auto& t = summary.timePerRun;
    if (t.count("BM_Search") && t.count("BM_BareFoldedScanOfThreeTexts"))
        std::printf("one search of %d entries / bare folded scan of pinyin, name and number: %.2fx\n", kCards,
                    t.at("BM_Search") / t.at("BM_BareFoldedScanOfThreeTexts"));
    return 0;
}

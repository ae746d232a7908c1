// The code scanner and the newspaper channel. A QR code in a 1920 x 1080 camera frame read
// through SNQRDecoder (the scan window's part read where it lies) beside the bare library on an
// image view of the same part (goal: within 1.1x), and beside it on a part already cut and
// grey; and page 50 of 5,000 stored issues read through PaperManager beside a bare prepared SELECT of the same page
// (goal: within 1.5x); and the list's page 300 read after the oldest issue shown, as the screen
// asks for it, beside page 1 (goal: within 1.2x). Each taken in turns, best of each.
#include <sqlite3.h>

#include <optional>

#include <QtCore/QElapsedTimer>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

#include <ZXing/BitMatrix.h>
#include <ZXing/DecodeHints.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

#include <cstdio>
#include <type_traits>

#include "support/RequireOk.h"
#include "support/BenchProgram.h"
#include "support/BestInTurns.h"
#include "features/Discover/Logic/PaperManager.h"
#include "features/Discover/RichScan_VC.h"
#include "features/Discover/SNQRDecoder.h"
#include "stores/DB.h"
#include "stores/DBDataAccess.h"

namespace {

// The text of a result, whichever string type this version of the library gives.
template <class Result>
QString scanResultText(const Result& r) {
    const auto text = r.text();
    if constexpr (std::is_same_v<std::decay_t<decltype(text)>, std::string>)
        return QString::fromStdString(text);
    else
        return QString::fromStdWString(text);
}

const QString kDiscoverBenchMe = QStringLiteral("1");
const QString kDiscoverBenchText = QStringLiteral("http://127.0.0.1:8080/paper/paper-01");
constexpr int kDiscoverBenchPapers = 5000;
constexpr int kDiscoverBenchPage = 50;
const QSizeF kDiscoverBenchView(375, 667);

// A camera frame with the code where the scan window shows it.
QImage discoverBenchFrame() {
    const ZXing::BitMatrix bits =
        ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setMargin(4).encode(kDiscoverBenchText.toStdString(), 300, 300);
    QImage code(bits.width(), bits.height(), QImage::Format_RGB32);
    for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < bits.width(); ++x) code.setPixel(x, y, bits.get(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    QImage frame(1920, 1080, QImage::Format_RGB32);
    frame.fill(QColor(90, 110, 100));
    const QRectF window = RichScan_VC::scanWindowFor(kDiscoverBenchView.width(), kDiscoverBenchView.height());
    const QRect crop = SNQRDecoder::cropForWindow(frame.size(), kDiscoverBenchView, window);
    QPainter p(&frame);
    p.drawImage(QRect(crop.center() - QPoint(code.width() / 2, code.height() / 2), code.size()), code);
    return frame;
}

// The scanner's own path for a camera frame: the window's part found and read.
qint64 discoverBenchOurs(const QImage& frame) {
    const QRectF window = RichScan_VC::scanWindowFor(kDiscoverBenchView.width(), kDiscoverBenchView.height());
    QElapsedTimer t;
    t.start();
    const auto text = SNQRDecoder::decodeImage(frame, SNQRDecoder::cropForWindow(frame.size(), kDiscoverBenchView, window));
    const qint64 ns = t.nsecsElapsed();
    return text == kDiscoverBenchText ? ns : -1;
}

// The bare library on an image view of the same bytes: the frame's part in the frame's format,
// or a crop cut and made grey beforehand (outside the timing).
qint64 discoverBenchBare(const ZXing::ImageView& view) {
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode | ZXing::BarcodeFormat::EAN13 | ZXing::BarcodeFormat::EAN8 |
                     ZXing::BarcodeFormat::Code128);
    hints.setTryHarder(true);
    QElapsedTimer t;
    t.start();
    const ZXing::Result r = ZXing::ReadBarcode(view, hints);
    const qint64 ns = t.nsecsElapsed();
    return r.isValid() && scanResultText(r) == kDiscoverBenchText ? ns : -1;
}

qint64 discoverBenchStorePage() {
    QElapsedTimer t;
    t.start();
    const QList<PaperModel> page = PaperManager::shareInstance().localPage(kDiscoverBenchPage);
    const qint64 ns = t.nsecsElapsed();
    return page.size() == PaperManager::kPageSize ? ns : -1;
}

qint64 discoverBenchPlainPage(sqlite3* db) {
    sqlite3_stmt* select = nullptr;
    benchsupport::requireOk(sqlite3_prepare_v2(db,
                       "SELECT id, title, url, create_time, state FROM Paper WHERE myUid = ? "
                       "ORDER BY create_time DESC, id DESC LIMIT ? OFFSET ?",
                       -1, &select, nullptr));
    const QByteArray me = kDiscoverBenchMe.toUtf8();
    QElapsedTimer t;
    t.start();
    sqlite3_bind_text(select, 1, me.constData(), int(me.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(select, 2, PaperManager::kPageSize);
    sqlite3_bind_int(select, 3, (kDiscoverBenchPage - 1) * PaperManager::kPageSize);
    int rows = 0;
    QStringList texts;
    while (sqlite3_step(select) == SQLITE_ROW) {
        for (int c = 0; c < 3; ++c) {
            const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(select, c));
            texts << (bytes ? QString::fromUtf8(bytes, sqlite3_column_bytes(select, c)) : QString());
        }
        texts << QString::number(sqlite3_column_double(select, 3)) << QString::number(sqlite3_column_int(select, 4));
        ++rows;
    }
    const qint64 ns = t.nsecsElapsed();
    sqlite3_finalize(select);
    return rows == PaperManager::kPageSize ? ns : -1;
}

}  // namespace

int main(int argc, char** argv) {
    benchsupport::drawOffscreen();
    QApplication app(argc, argv);
    benchsupport::SignedInHome home(kDiscoverBenchMe);

    // --- A QR code in a camera frame ---
    const QImage frame = discoverBenchFrame();
    const QRectF window = RichScan_VC::scanWindowFor(kDiscoverBenchView.width(), kDiscoverBenchView.height());
    const QRect crop = SNQRDecoder::cropForWindow(frame.size(), kDiscoverBenchView, window);
    const ZXing::ImageView framePart =
        ZXing::ImageView(frame.constBits(), frame.width(), frame.height(), ZXing::ImageFormat::BGRX, int(frame.bytesPerLine()))
            .cropped(crop.x(), crop.y(), crop.width(), crop.height());
    const QImage grey = frame.copy(crop).convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView greyView(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                    int(grey.bytesPerLine()));
    const auto [ours, bare] =
        bestInTurns(15, [&] { return discoverBenchOurs(frame); }, [&] { return discoverBenchBare(framePart); });
    const auto [ours2, bareGrey] =
        bestInTurns(15, [&] { return discoverBenchOurs(frame); }, [&] { return discoverBenchBare(greyView); });
    if (ours < 0 || bare < 0 || ours2 < 0 || bareGrey < 0) {
        std::printf("the code was not read\n");
        return 1;
    }
    std::printf("QR in a 1920x1080 frame through SNQRDecoder: %.2f ms, bare ZXing::ReadBarcode on the frame's part: "
                "%.2f ms, ratio %.2f (goal 1.1 or less)\n",
                double(ours) / 1e6, double(bare) / 1e6, double(ours) / double(bare));
    std::printf("  beside the bare library on a crop cut and made grey beforehand: %.2f ms / %.2f ms, ratio %.2f\n",
                double(ours2) / 1e6, double(bareGrey) / 1e6, double(ours2) / double(bareGrey));

    // --- Page 50 of 5,000 issues ---
    PaperManager& papers = PaperManager::shareInstance();
    const auto db = DBDataAccess::shareInstance();
    benchsupport::require(db->UseTransaction(), "BEGIN");
    for (int i = 0; i < kDiscoverBenchPapers; ++i) {
        PaperModel p;
        p.ID = QStringLiteral("p%1").arg(i);
        p.title = QStringLiteral("第%1期").arg(i);
        p.url = QStringLiteral("http://127.0.0.1/paper/p%1").arg(i);
        p.create_time = 20000101 + i;
        benchsupport::require(papers.insertModel(p), "store a paper");
    }
    benchsupport::require(db->Commit(), "COMMIT");
    sqlite3* plain = nullptr;
    benchsupport::requireOk(sqlite3_open_v2(DB::filePath().toUtf8().constData(), &plain, SQLITE_OPEN_READONLY, nullptr));
    const auto [store, select] = bestInTurns(30, [] { return discoverBenchStorePage(); }, [&] { return discoverBenchPlainPage(plain); });
    sqlite3_close_v2(plain);
    if (store < 0 || select < 0) {
        std::printf("a page read the wrong rows\n");
        return 1;
    }
    std::printf("newspaper page %d of %d through PaperManager: %.3f ms, bare prepared SELECT: %.3f ms, ratio %.2f "
                "(goal 1.5 or less)\n",
                kDiscoverBenchPage, kDiscoverBenchPapers, double(store) / 1e6, double(select) / 1e6,
                double(store) / double(select));
    // --- Page 300 after the oldest issue shown, beside page 1 ---
    constexpr int kFarPage = 300;
    const QList<PaperModel> beforeFar = papers.localPage(kFarPage - 1);
    if (beforeFar.isEmpty()) return 1;
    const PaperModel oldestShown = beforeFar.last();
    const auto timedPage = [&](int n, const std::optional<PaperModel>& after) -> qint64 {
        QElapsedTimer t;
        t.start();
        const QList<PaperModel> page = papers.localPage(n, after);
        const qint64 ns = t.nsecsElapsed();
        return page.size() == PaperManager::kPageSize ? ns : -1;
    };
    const auto [first, far] =
        bestInTurns(30, [&] { return timedPage(1, std::nullopt); }, [&] { return timedPage(kFarPage, oldestShown); });
    if (first < 0 || far < 0) {
        std::printf("a page read the wrong rows\n");
        return 1;
    }
    std::printf("newspaper page 1: %.3f ms, page %d after the oldest shown: %.3f ms, ratio %.2f (goal 1.2 or less), "
                "load %s\n",
                double(first) / 1e6, kFarPage, double(far) / 1e6, double(far) / double(first), qPrintable(machineLoad()));
    DBDataAccess::releaseInstance();
    return 0;
}

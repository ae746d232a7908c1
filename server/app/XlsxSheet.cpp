#include "XlsxSheet.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryFile>
#include <xlsxwriter.h>

#include <cstdio>

namespace pserver {

namespace {

constexpr int kMaxSheetNameChars = 31;

QString safeSheetName(const QString& name) {
    QString out;
    for (const QChar c : name)
        if (!QStringLiteral("[]:*?/\\").contains(c) && c.unicode() >= 0x20) out.append(c);
    out = out.left(kMaxSheetNameChars).trimmed();
    return out.isEmpty() ? QStringLiteral("Sheet1") : out;
}

// The longest start of the UTF-8 text within the cell limit, cut between characters.
int cellLength(const char* text, int length) {
    if (length <= XlsxSheetWriter::kMaxCellChars) return length;  // bytes bound characters
    int chars = 0, i = 0;
    while (i < length && chars < XlsxSheetWriter::kMaxCellChars) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        ++chars;
    }
    return std::min(i, length);
}

}  // namespace

QByteArray ExportClock::text(qint64 ms) {
    const qint64 hour = ms / 3'600'000;
    auto it = offsets_.constFind(hour);
    if (it == offsets_.constEnd())
        it = offsets_.insert(hour, QDateTime::fromMSecsSinceEpoch(hour * 3'600'000).offsetFromUtc());
    const qint64 secs = ms / 1000 + *it;
    const qint64 days = secs >= 0 ? secs / 86400 : (secs - 86399) / 86400;
    const qint64 inDay = secs - days * 86400;
    const QDate date = QDate(1970, 1, 1).addDays(days);
    char out[32];
    const int n = std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d", date.year(), date.month(), date.day(),
                                int(inDay / 3600), int(inDay / 60 % 60), int(inDay % 60));
    return QByteArray(out, n);
}

XlsxSheetWriter::~XlsxSheetWriter() {
    if (book_) close(nullptr);
}

bool XlsxSheetWriter::open(const QString& path, const QString& sheetName, const QStringList& header) {
    path_ = path;
    tmpDir_ = QFile::encodeName(QFileInfo(path).absolutePath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmpDir_.data();
    book_ = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!book_) return false;
    sheet_ = workbook_add_worksheet(book_, safeSheetName(sheetName).toUtf8().constData());
    lxw_format* bold = workbook_add_format(book_);
    format_set_bold(bold);
    bold_ = bold;
    good_ = sheet_ != nullptr;
    for (int c = 0; good_ && c < header.size(); ++c) {
        const QByteArray text = header[c].toUtf8();
        good_ = writeCell(c, text.constData(), int(text.size()), true);
    }
    row_ = 1;
    return good_;
}

bool XlsxSheetWriter::writeCell(int col, const char* text, int length, bool bold) {
    if (length <= 0) return true;  // an empty cell is left blank
    const int kept = cellLength(text, length);
    lxw_format* format = bold ? static_cast<lxw_format*>(bold_) : nullptr;
    // The library takes NUL-terminated text: copied only when the cell was cut.
    if (kept == length && text[length] == '\0')
        return worksheet_write_string(sheet_, lxw_row_t(row_), lxw_col_t(col), text, format) == LXW_NO_ERROR;
    const QByteArray cell(text, kept);
    return worksheet_write_string(sheet_, lxw_row_t(row_), lxw_col_t(col), cell.constData(), format) == LXW_NO_ERROR;
}

bool XlsxSheetWriter::addRow(const char* const* cells, const int* lengths, int count) {
    for (int c = 0; good_ && c < count; ++c) good_ = writeCell(c, cells[c], lengths[c], false);
    ++row_;
    return good_;
}

bool XlsxSheetWriter::addRow(const QStringList& cells) {
    QList<QByteArray> texts;
    QList<const char*> pointers;
    QList<int> lengths;
    for (const QString& cell : cells) texts << cell.toUtf8();
    for (const QByteArray& t : texts) {
        pointers << t.constData();
        lengths << int(t.size());
    }
    return addRow(pointers.constData(), lengths.constData(), int(texts.size()));
}

bool XlsxSheetWriter::close(QString* error) {
    if (!book_) {
        if (error) *error = QStringLiteral("cannot create the workbook");
        return false;
    }
    const lxw_error closed = workbook_close(book_);  // frees the book in every case
    book_ = nullptr;
    sheet_ = nullptr;
    if (!good_ || closed != LXW_NO_ERROR) {
        if (error) *error = good_ ? QString::fromUtf8(lxw_strerror(closed)) : QStringLiteral("cannot write a cell");
        QFile::remove(path_);
        return false;
    }
    return true;
}

bool XlsxSheet::writeTo(const QString& path, QString* error) const {
    XlsxSheetWriter writer;
    if (writer.open(path, sheetName_, header_))
        for (const QStringList& row : rows_)
            if (!writer.addRow(row)) break;
    return writer.close(error);
}

QByteArray XlsxSheet::bytes(const QString& tmpDir, QString* error) const {
    return bytesOf(tmpDir, [this, error](XlsxSheetWriter&, const QString& path) { return writeTo(path, error); }, error);
}

QByteArray XlsxSheet::bytesOf(const QString& tmpDir,
                              const std::function<bool(XlsxSheetWriter&, const QString& path)>& write, QString* error) {
    const QString dir = tmpDir.isEmpty() ? QDir::tempPath() : tmpDir;
    QTemporaryFile holder(dir + QStringLiteral("/export-XXXXXX.xlsx"));
    if (!holder.open()) {
        if (error) *error = holder.errorString();
        return {};
    }
    const QString path = holder.fileName();
    holder.close();
    XlsxSheetWriter writer;
    if (!write(writer, path)) return {};
    QFile written(path);
    if (!written.open(QIODevice::ReadOnly)) {
        if (error) *error = written.errorString();
        return {};
    }
    return written.readAll();
}

QByteArray XlsxSheet::base64FromDatabase(
    const QString& dataDir,
    const std::function<bool(const QString& dbPath, XlsxSheetWriter&, const QString& path, QString* error)>& write,
    QString* error) {
    const QString dbPath = QDir(dataDir).filePath(QStringLiteral("server.sqlite"));
    return bytesOf(
               dataDir, [&](XlsxSheetWriter& writer, const QString& path) { return write(dbPath, writer, path, error); },
               error)
        .toBase64();
}

}  // namespace pserver

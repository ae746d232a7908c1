#include "XlsxSheet.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryFile>
#include <xlsxwriter.h>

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

bool writeRow(lxw_worksheet* sheet, lxw_row_t row, const QStringList& cells, lxw_format* format) {
    for (int col = 0; col < cells.size(); ++col) {
        const QByteArray text = cells[col].left(XlsxSheet::kMaxCellChars).toUtf8();
        if (worksheet_write_string(sheet, row, lxw_col_t(col), text.constData(), format) != LXW_NO_ERROR)
            return false;
    }
    return true;
}

}  // namespace

XlsxSheet::XlsxSheet(const QString& sheetName, const QStringList& header)
    : sheetName_(safeSheetName(sheetName)), header_(header) {}

bool XlsxSheet::writeTo(const QString& path, QString* error) const {
    const QByteArray file = QFile::encodeName(path);
    QByteArray tmp = QFile::encodeName(QFileInfo(path).absolutePath());
    // Row by row to disk: a large export never sits in memory as cells.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmp.data();
    lxw_workbook* book = workbook_new_opt(file.constData(), &options);
    if (!book) {
        if (error) *error = QStringLiteral("cannot create the workbook");
        return false;
    }
    const QByteArray name = sheetName_.toUtf8();
    lxw_worksheet* sheet = workbook_add_worksheet(book, name.constData());
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    bool good = sheet && writeRow(sheet, 0, header_, bold);
    for (int i = 0; good && i < rows_.size(); ++i) good = writeRow(sheet, lxw_row_t(i + 1), rows_[i], nullptr);
    const lxw_error closed = workbook_close(book);  // frees the book in every case
    if (!good || closed != LXW_NO_ERROR) {
        if (error)
            *error = good ? QString::fromUtf8(lxw_strerror(closed)) : QStringLiteral("cannot write a cell");
        QFile::remove(path);
        return false;
    }
    return true;
}

QByteArray XlsxSheet::bytes(const QString& tmpDir, QString* error) const {
    const QString dir = tmpDir.isEmpty() ? QDir::tempPath() : tmpDir;
    QTemporaryFile holder(dir + QStringLiteral("/export-XXXXXX.xlsx"));
    if (!holder.open()) {
        if (error) *error = holder.errorString();
        return {};
    }
    const QString path = holder.fileName();
    holder.close();
    if (!writeTo(path, error)) return {};
    QFile written(path);
    if (!written.open(QIODevice::ReadOnly)) {
        if (error) *error = written.errorString();
        return {};
    }
    return written.readAll();
}

}  // namespace pserver

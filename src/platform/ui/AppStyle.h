#pragma once
// The program's widget style: the platform's own, except that a text field's clear-button icon
// is read the first time it is drawn. Fields show that button only once they hold text, and
// reading its pictures probes every image-format plugin Qt has, which a screen of empty fields
// never needs.
class QStyle;

namespace platform {

// A style over `base` (the platform's default when null); the caller owns it.
QStyle* makeAppStyle(QStyle* base = nullptr);

// Makes the application use it, and its text family; call once after the QApplication is made.
void installAppStyle();

}  // namespace platform

#pragma once

// What the packer's commands share: their failure, reading a whole file, and the descriptions'
// conversion to GBK.

#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace tavix::pack {

// A refusal: the message names the file and what is wrong; the command exits non-zero.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const QString& message);

// The whole file; fails naming it when it cannot be read.
QByteArray readFile(const QString& path);

// UTF-8 text to the GBK bytes the program reads; refuses text that GBK cannot hold, naming the
// file and the character.
QByteArray utf8ToGbk(const QByteArray& utf8, const QString& path);

// The first character of `text` (a whole surrogate pair) that GBK cannot hold, as "U+XXXX";
// empty when every character has a GBK form.
QString firstCharacterWithoutGbk(const QString& text);

} // namespace tavix::pack

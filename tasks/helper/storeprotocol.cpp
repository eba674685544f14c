/*
 * Messages are framed as a 4-byte big-endian length followed by the bytes, and takeFrame cuts
 * whole frames off the front of a buffer that keeps growing. Each stream operator writes and reads
 * its fields in the same order. Both sides must call prepare on each stream so that the
 * QDataStream version matches.
 */
#include "storeprotocol.h"

#include <QtEndian>

namespace qvpvr::storehelper {

QByteArray frame(const QByteArray &message)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(message.size()), bytes.data());
    return bytes + message;
}

std::optional<QByteArray> takeFrame(QByteArray &buffer, From from)
{
    if (buffer.size() < 4)
        return std::nullopt;
    // The length is read before the message has all arrived. A partial frame stays in the buffer,
    // and the next read appends to it.
    const quint32 length = qFromBigEndian<quint32>(buffer.constData());
    if (length > MaxFrame)
        throw StoreFileError(StoreFileError::Failed,
                             from == From::Helper
                                 ? QStringLiteral("The store helper said something that is not a store's answer.")
                                 : QStringLiteral("The store helper was asked something it cannot read."),
                             QStringLiteral("a frame of %1 bytes").arg(length));
    // The sum is taken in 64 bits. For example, with length 16 and only 10 message bytes present,
    // 14 < 20, so nothing is taken and the buffer is left as it was.
    if (quint64(buffer.size()) < 4 + quint64(length))
        return std::nullopt;
    QByteArray message = buffer.mid(4, length);
    buffer.remove(0, 4 + qsizetype(length));
    return message;
}

QDataStream &prepare(QDataStream &stream)
{
    stream.setVersion(QDataStream::Qt_6_4);
    return stream;
}

QDataStream &operator<<(QDataStream &out, const SftpHost &host)
{
    return out << host.hostKeyName << host.addresses << host.port;
}

QDataStream &operator>>(QDataStream &in, SftpHost &host)
{
    return in >> host.hostKeyName >> host.addresses >> host.port;
}

QDataStream &operator<<(QDataStream &out, const StoreFileError &error)
{
    return out << quint8(error.kind()) << error.message() << error.reason();
}

StoreFileError readError(QDataStream &in)
{
    quint8 kind = 0;
    QString message;
    QString reason;
    in >> kind >> message >> reason;
    // A kind above Unreachable is read as Failed, so the cast to Kind only produces the values
    // handled here.
    if (kind > StoreFileError::Unreachable)
        kind = StoreFileError::Failed;
    return StoreFileError(StoreFileError::Kind(kind), message, reason);
}

namespace {

template<typename T>
QDataStream &writeOptional(QDataStream &out, const std::optional<T> &value)
{
    // An optional is written as a flag followed, only when set, by its value.
    out << value.has_value();
    if (value)
        out << *value;
    return out;
}

template<typename T>
QDataStream &readOptional(QDataStream &in, std::optional<T> &value)
{
    bool has = false;
    in >> has;
    // The value is reset first, so a false flag leaves it empty even if it held something before.
    value.reset();
    if (has) {
        T read;
        in >> read;
        value = std::move(read);
    }
    return in;
}

} // namespace

QDataStream &operator<<(QDataStream &out, const std::optional<QByteArray> &data)
{
    return writeOptional(out, data);
}

QDataStream &operator>>(QDataStream &in, std::optional<QByteArray> &data)
{
    return readOptional(in, data);
}

QDataStream &operator<<(QDataStream &out, const std::optional<SftpHost> &host)
{
    return writeOptional(out, host);
}

QDataStream &operator>>(QDataStream &in, std::optional<SftpHost> &host)
{
    return readOptional(in, host);
}

} // namespace qvpvr::storehelper

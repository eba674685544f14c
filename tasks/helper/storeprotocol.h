#pragma once
// What the windows' process and the store helper (qvstorehelper) say to each other over the
// helper's standard input and output: one frame a request, one frame an answer, in order. A frame
// is its length (4 bytes, big-endian) and a QDataStream of the message. The password of an
// account travels here only, never on a command line or in the environment.
#include "sftpaccount.h"
#include "storefiles.h"

#include <QByteArray>
#include <QDataStream>
#include <optional>

namespace qvpvr::storehelper {

enum class Op : quint8 {
    // The store of one PC: Open once, then the file operations of StoreFiles.
    Open = 1,  // SftpAccount, folder, sshFolder, systemKnownHosts, timeout (s), optional SftpHost
    List,      // -> StoreListing
    Read,      // name, maxBytes -> optional data
    ReadMany,  // names, maxBytes -> list of StoreRead
    Write,     // name, bytes
    Create,    // name, bytes
    Remove,    // name
    WriteMany, // list of (name, bytes)
    // The PCs of the network.
    Enumerate, // domain -> "PC1,PC2,"
    Version,   // PC -> "V major.minor"
    LookUp,    // PC -> optional SftpHost: where a listed PC is reached
};

// Larger frames are refused: a store file is at most a few kilobytes, a listing a few hundred.
constexpr quint32 MaxFrame = 64 * 1024 * 1024;

QByteArray frame(const QByteArray &message);
// Who wrote the frames a side reads: the helper's answers, or the program's requests.
enum class From { Helper, Program };
// Takes one whole frame's message off the front of buffer; nothing while it is not all there.
// Throws StoreFileError on a frame larger than MaxFrame, worded for the side that wrote it: the
// other side is not what it should be.
std::optional<QByteArray> takeFrame(QByteArray &buffer, From from);

// A message is written and read through a QDataStream of this version on both sides.
QDataStream &prepare(QDataStream &stream);

QDataStream &operator<<(QDataStream &out, const SftpHost &host);
QDataStream &operator>>(QDataStream &in, SftpHost &host);
QDataStream &operator<<(QDataStream &out, const StoreFileError &error);
StoreFileError readError(QDataStream &in);
QDataStream &operator<<(QDataStream &out, const std::optional<QByteArray> &data);
QDataStream &operator>>(QDataStream &in, std::optional<QByteArray> &data);
QDataStream &operator<<(QDataStream &out, const std::optional<SftpHost> &host);
QDataStream &operator>>(QDataStream &in, std::optional<SftpHost> &host);

// An answer opens with its request's number and whether it succeeded; a failure carries the
// StoreFileError, a success what the request's Op says.
enum class Outcome : quint8 { Succeeded = 0, Failed = 1 };

} // namespace qvpvr::storehelper

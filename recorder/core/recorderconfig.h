#pragma once
// The [Recorder] section of qvsched.ini: which backend records and how it reaches the TV card,
// and the [Recorder Channels] map of an analogue tuner. Read with the settings store's rules; an
// empty value counts as not set.
#include "options.h"

#include <QString>
#include <QStringList>

namespace qvpvr::recorder {

inline const QString RecorderSection = QStringLiteral("Recorder");
inline const QString ChannelsSection = QStringLiteral("Recorder Channels"); // channel number -> MHz

enum class Backend { Auto, V4l2, Dvb, Test };

struct RecorderConfig
{
    QString backend;              // "auto", "v4l2", "dvb" or "test"; empty is auto
    QString device;               // V4L2: /dev/videoN; DVB: the adapter, "1" or /dev/dvb/adapter1
    QString format;               // V4L2: "auto" (ask the card), "mpeg" or "raw"
    QString input;                // V4L2: the tuner's input number, switched to before tuning
    QString externalInput;        // V4L2: the input the external tuner box is plugged into
    QString standard;             // V4L2: the video standard, e.g. pal or ntsc
    QString audio;                // V4L2 raw cards: the ALSA device, "none" for none; default "default"
    QString channelsConf;         // DVB: the channels file; default channels.conf in the data folder
    QString externalTunerCommand; // run with the channel number appended to set the external box
};

// The keys of the section, in the order they are documented and shown.
const QStringList &recorderKeys();
// The value of a key, by its name in recorderKeys().
QString &valueOf(RecorderConfig &config, const QString &key);
QString valueOf(const RecorderConfig &config, const QString &key);

RecorderConfig readRecorderConfig(const SettingsReader &read);

// The backend a name selects ("" is auto); nothing for an unknown name.
std::optional<Backend> backendNamed(const QString &name);
QString backendName(Backend backend);

// What the machine has, for the automatic choice: device paths.
struct Hardware
{
    QStringList dvbFrontends; // /dev/dvb/adapterN/frontendM
    QStringList videoDevices; // /dev/videoN, in number order
};
Hardware scanHardware(const QString &devRoot = QStringLiteral("/dev"));

struct BackendChoice
{
    Backend backend = Backend::Test;
    QString error; // set when no backend can record
};

// The configured backend, or for auto: DVB when a frontend exists, else V4L2 when a video
// device exists, else none, said clearly.
BackendChoice chooseBackend(const QString &configured, const Hardware &hardware);

} // namespace qvpvr::recorder

#include "cecremote.h"

#include <libcec/cec.h> // declares the adapter cecc.h names
#include <libcec/cecc.h>

#include <QMetaObject>

#include <cstdio>
#include <dlfcn.h>
#include <type_traits>

namespace qvpvr {

struct CecRemote::Library
{
    void *handle = nullptr;
    decltype(&libcec_initialise) initialise = nullptr;
    decltype(&libcec_detect_adapters) detectAdapters = nullptr;
    decltype(&libcec_open) openAdapter = nullptr;
    decltype(&libcec_close) close = nullptr;
    decltype(&libcec_destroy) destroy = nullptr;
    CEC::ICECCallbacks callbacks;
    CEC::libcec_configuration configuration;
    libcec_connection_t connection = nullptr;
    bool opened = false;

    ~Library()
    {
        if (connection) {
            if (opened)
                close(connection);
            destroy(connection);
        }
        if (handle)
            ::dlclose(handle);
    }
};

namespace {

void CEC_CDECL onKeyPress(void *param, const CEC::cec_keypress *key)
{
    // A press comes with duration 0, its release with how long it was held.
    // Called on libcec's thread: the key is taken on the window's.
    if (key && key->duration == 0) {
        auto *remote = static_cast<CecRemote *>(param);
        const int code = int(key->keycode);
        QMetaObject::invokeMethod(remote, [remote, code] { remote->pressed(code); }, Qt::QueuedConnection);
    }
}

} // namespace

CecRemote::CecRemote(QObject *parent) : QObject(parent) {}

CecRemote::~CecRemote()
{
    m_ending = true;
    if (m_opener.joinable())
        m_opener.join();
    m_cec.reset();
}

void CecRemote::start()
{
    if (m_cec)
        return;
    auto cec = std::make_unique<Library>();
    cec->handle = ::dlopen("libcec.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!cec->handle) {
        Q_EMIT message(QStringLiteral("cec: libcec is not installed (package libcec6); a TV's remote over HDMI is not read"));
        return;
    }
    const auto symbol = [&cec](auto &function, const char *name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(cec->handle, name));
        return function != nullptr;
    };
    if (!symbol(cec->initialise, "libcec_initialise") || !symbol(cec->detectAdapters, "libcec_detect_adapters")
        || !symbol(cec->openAdapter, "libcec_open") || !symbol(cec->close, "libcec_close")
        || !symbol(cec->destroy, "libcec_destroy")) {
        Q_EMIT message(QStringLiteral("cec: this libcec lacks what the program calls; a TV's remote over HDMI is not read"));
        return;
    }
    cec->callbacks.Clear();
    cec->callbacks.keyPress = &onKeyPress;
    cec->configuration.Clear();
    std::snprintf(cec->configuration.strDeviceName, sizeof cec->configuration.strDeviceName, "qvpvr");
    cec->configuration.clientVersion = CEC::LIBCEC_VERSION_CURRENT;
    cec->configuration.deviceTypes.Add(CEC::CEC_DEVICE_TYPE_RECORDING_DEVICE);
    cec->configuration.bActivateSource = 0;
    cec->configuration.comboKey = CEC::CEC_USER_CONTROL_CODE_UNKNOWN; // Stop is Stop, at once
    cec->configuration.callbacks = &cec->callbacks;
    cec->configuration.callbackParam = this;
    cec->connection = cec->initialise(&cec->configuration);
    if (!cec->connection) {
        Q_EMIT message(QStringLiteral("cec: libcec could not be started; a TV's remote over HDMI is not read"));
        return;
    }
    m_cec = std::move(cec);
    m_opener = std::thread([this] { open(); });
}

void CecRemote::open()
{
    CEC::cec_adapter_descriptor adapters[4];
    const int8_t found = m_cec->detectAdapters(m_cec->connection, adapters, 4, nullptr, 1);
    QString line;
    if (found <= 0) {
        line = QStringLiteral("cec: no HDMI-CEC adapter found; a TV's remote over HDMI is not read");
    } else if (m_ending) {
        return;
    } else if (!m_cec->openAdapter(m_cec->connection, adapters[0].strComName, 10000)) {
        line = QStringLiteral("cec: the HDMI-CEC adapter %1 could not be opened; a TV's remote over HDMI is not read")
                   .arg(QString::fromLocal8Bit(adapters[0].strComName));
    } else {
        m_cec->opened = true;
        line = QStringLiteral("cec: reading the TV's remote through %1").arg(QString::fromLocal8Bit(adapters[0].strComName));
    }
    QMetaObject::invokeMethod(this, [this, line] { Q_EMIT message(line); }, Qt::QueuedConnection);
}

void CecRemote::pressed(int code)
{
    const RemoteKey remoteKey = keyForCecCode(code);
    if (remoteKey.key != 0)
        Q_EMIT key(remoteKey, false);
}

} // namespace qvpvr

#pragma once
// The Properties sheet through the freedesktop file-manager interface on the session bus
// (org.freedesktop.FileManager1, ShowItemProperties). A desktop without a file manager that offers
// it, or without a session bus, makes the request fail.
#include "propertiessheet.h"

#include <QString>

namespace qvpvr {

class FileManagerProperties : public PropertiesSheet
{
public:
    // busAddress: the bus to ask; empty asks the session bus.
    explicit FileManagerProperties(QString busAddress = QString()) : m_busAddress(std::move(busAddress)) {}
    void showProperties(const QString &path) override;

private:
    QString m_busAddress;
};

} // namespace qvpvr

#pragma once
// The Properties sheet through the freedesktop file-manager interface on the session bus
// (org.freedesktop.FileManager1, ShowItemProperties). A desktop without a file manager that offers
// it, or without a session bus, makes the request fail.
#include "propertiessheet.h"

namespace qvpvr {

class FileManagerProperties : public PropertiesSheet
{
public:
    void showProperties(const QString &path) override;
};

} // namespace qvpvr

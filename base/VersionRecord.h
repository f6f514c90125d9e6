#pragma once

#include <QString>

// The program's version record, by value name.

// "FileVersion", "ProductVersion", "ProductName", "FileDescription", "LegalCopyright",
// "CompanyName"; empty for any other name.
QString VersionInfoValue(const QString& name);

#pragma once
// Folder and name parts of a path held as a QString, by the platform's path
// routines (the folder keeps its trailing delimiter).
#include "platform/Paths.h"

#include <QString>

inline QString folderOf(const QString& path)
{
    return QString::fromStdString(platform::extractFilePath(path.toStdString()));
}

inline QString nameOf(const QString& path)
{
    return QString::fromStdString(platform::extractFileName(path.toStdString()));
}

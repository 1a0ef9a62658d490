#pragma once
// Folder and name parts of a path held as a QString, by the platform's path
// routines (the folder keeps its trailing delimiter).
#include "formats/OgrFormats.h"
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

// The polygon file proposed for a track: "POLYGON_" and the track's name; a
// track of a GIS format gets the polygon file's own extension, so that a PLT
// file is never proposed under a name that says GPX or KML.
inline QString polygonNameFor(const QString& track)
{
    QString name = QStringLiteral("POLYGON_") + nameOf(track);
    if (readsWithOgr(track.toStdString())) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        name = (dot > 0 ? name.left(dot) : name) + QStringLiteral(".plt");
    }
    return name;
}

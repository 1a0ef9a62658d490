#pragma once
// The settings file fail.ini on disk, for every view of the main window:
// read and applied to the model, or written from it. What its lines hold
// and how each is checked is the model's rule (WindowModel::applySettings,
// settingsText); the view keeps the dialogs' locations and hands them in.
#include "app/WindowModel.h"

#include <string>

// Reads folder + "fail.ini" (a missing file gives the defaults built from
// folder) and applies it to the model's bars; returns the dialogs' locations
// it leaves. `changes` gets the controls it changed.
DialogLocations loadSettingsFile(WindowModel& model, const std::string& folder, const DialogLocations& dialogs,
                                 Changes& changes);

// Writes folder + "fail.ini" anew, published whole (platform/WholeFile.h):
// a save that fails part-way leaves the earlier file as it was, and so does
// a file that is there but may not be written. Lines end as the platform's
// text files do. False when the settings could not be saved.
bool saveSettingsFile(const WindowModel& model, const std::string& folder, const DialogLocations& dialogs);

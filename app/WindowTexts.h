#pragma once
// The window's own status texts and the short forms Label9 shows of texts
// longer than its room; the build's texts are in builder/Texts.h.
#include <string>

namespace window_texts {

inline constexpr const char* OutputIsTrack = "Нельзя писать в файл трека";
// The result view's export or picture over the build's own PLT file.
inline constexpr const char* ExportIsOutput = "Нельзя писать в выходной файл";
inline constexpr const char* SettingsNotSaved = "Настройки не сохранены";
inline constexpr const char* SecondWindow = "Приём треков выключен: уже открыто другое окно программы";
inline constexpr const char* NoSocket = "Приём треков выключен: не создан сокет TTrevantForm";

// Why hand-over could not start, as a user reads it (the socket's folder
// must be the user's own and closed to others; a lock file guards it).
inline constexpr const char* FolderOfAnotherUser = "Приём треков выключен: папка сокета принадлежит другому пользователю";
inline constexpr const char* FolderNotPrivate = "Приём треков выключен: папка сокета доступна другим пользователям";
inline constexpr const char* FolderNotAFolder = "Приём треков выключен: на месте папки сокета не папка";
inline constexpr const char* LockIsLink = "Приём треков выключен: файл блокировки — ссылка на другой файл";
inline constexpr const char* LockOfAnotherUser = "Приём треков выключен: файл блокировки принадлежит другому пользователю";

// The build's lines as the window shows them where the build's own words
// would mislead: a file without a point is not a failed write.
inline constexpr const char* NoPointsInFile = "В файле нет точек трека";
inline constexpr const char* NoPointsReceived = "В принятом треке нет точек";
// Label10 when a cancel ended the outer walk: neither "running" nor "done".
inline constexpr const char* OuterCancelled = "Построение внешней зоны отменено";
// An outer walk that stopped at its step limit: the zone written is closed
// by a straight line; `resolution` is one it should close at (0: none).
inline constexpr const char* OuterCut = "Внешняя зона не замкнута: предел шагов";
inline constexpr const char* OuterCutAdvice = "; увеличьте разрешение до ";
inline std::string outerCut(int resolution)
{
    return resolution > 0 ? OuterCut + (OuterCutAdvice + std::to_string(resolution)) : std::string(OuterCut);
}
inline constexpr const char* OuterCutShort = "Зона не замкнута: разр. ";
inline constexpr const char* OuterCutShortBare = "Внешняя зона не замкнута";
// An inner zone that stopped at its step limit (its number, from 1).
inline constexpr const char* InnerCutBefore = "Внутренняя зона ";
inline constexpr const char* InnerCutAfter = " не замкнута: предел шагов; увеличьте разрешение";
inline std::string innerCut(int zone)
{
    return InnerCutBefore + std::to_string(zone) + InnerCutAfter;
}
inline constexpr const char* InnerCutShort = "Не замкнута зона ";
// The build button with no track to build: no file opened, none handed over.
inline constexpr const char* NoTrack = "Нет трека: откройте файл трека или примите трек из программы Кордава";
inline constexpr const char* NoTrackShort = "Нет трека: откройте файл";
// The part picker (a file's tracks, segments or lines are its parts): at 0
// every part joined, else "Часть 2 из 6".
inline std::string allParts(int parts)
{
    return "Все части (" + std::to_string(parts) + ")";
}
inline constexpr const char* PartPrefix = "Часть ";
inline std::string partsSuffix(int parts)
{
    return " из " + std::to_string(parts);
}
inline constexpr const char* PartsTip =
    "Часть трека для построения: трек, сегмент или линия файла; все части строятся одной линией по порядку";
// The result view's line of the track as built, before the build's own
// words for its size; the part picked, when one was.
inline constexpr const char* TrackFigures = "Трек: ";
inline std::string builtPart(int part, int parts)
{
    return "; построена часть " + std::to_string(part) + partsSuffix(parts);
}
// An error the build did not handle itself, and what it said.
inline constexpr const char* BuildCrashed = "Сбой построения: ";

// Short forms: Label9 has about 170 pixels of room. Each keeps what is wrong.
inline constexpr const char* RasterTooLargeShort = "Растр велик: увеличьте разр.";
inline constexpr const char* SecondWindowShort = "Нет приёма: уже есть окно";
inline constexpr const char* NoSocketShort = "Нет приёма: сокет не создан";
inline constexpr const char* FolderOfAnotherUserShort = "Нет приёма: папка чужая";
inline constexpr const char* FolderNotPrivateShort = "Нет приёма: папка не личная";
inline constexpr const char* FolderNotAFolderShort = "Нет приёма: папка подменена";
inline constexpr const char* LockIsLinkShort = "Нет приёма: файл-ссылка";
inline constexpr const char* LockOfAnotherUserShort = "Нет приёма: файл чужой";
inline constexpr const char* NoMemoryShort = "Трек не принят: нет памяти";
// "Не принят: больше 256 МиБ" for the hand-over limit.
inline constexpr const char* TooLargeShortBefore = "Не принят: больше ";
inline constexpr const char* TooLargeShortAfter = " МиБ";
// "Неверные координаты в строке 9: ..." goes to "Неверн. коорд.: строка 9".
inline constexpr const char* OffEarthAtLineShort = "Неверн. коорд.: строка ";
inline constexpr const char* OffEarthAtRecordShort = "Неверн. коорд.: запись ";
// The GDAL module's loader speaks its own language: the window says what
// it means.
inline constexpr const char* NoModuleMeaning = "не найден или не загружается";

} // namespace window_texts

#pragma once
// The window's own status texts and the short forms Label9 shows of texts
// longer than its room; the build's texts are in builder/Texts.h.
namespace window_texts {

inline constexpr const char* OutputIsTrack = "Нельзя писать в файл трека";
inline constexpr const char* SettingsNotSaved = "Настройки не сохранены";
inline constexpr const char* SecondWindow = "Приём треков выключен: уже открыто другое окно программы";
inline constexpr const char* NoSocket = "Приём треков выключен: не создан сокет TTrevantForm";

// Label9 has about 170 pixels of room: why hand-over could not start, in a
// few words.
inline constexpr const char* FolderOfAnotherUser = "Нет приёма: папка чужая";
inline constexpr const char* FolderNotPrivate = "Нет приёма: папка открыта";
inline constexpr const char* FolderNotAFolder = "Нет приёма: папка подменена";
inline constexpr const char* LockIsLink = "Нет приёма: замок - ссылка";
inline constexpr const char* LockOfAnotherUser = "Нет приёма: замок чужой";

// Short forms.
inline constexpr const char* RasterTooLargeShort = "Растр велик: увеличьте разр.";
inline constexpr const char* SecondWindowShort = "Нет приёма: уже есть окно";
inline constexpr const char* NoSocketShort = "Нет приёма: сокет не создан";
inline constexpr const char* NoMemoryShort = "Трек не принят: нет памяти";
// "Не принят: больше 256 МиБ" for the hand-over limit.
inline constexpr const char* TooLargeShortBefore = "Не принят: больше ";
inline constexpr const char* TooLargeShortAfter = " МиБ";
// "Неверные координаты в строке 9: ..." goes to "Строка 9: ...".
inline constexpr const char* OffEarthAtLineShort = "Строка ";
inline constexpr const char* OffEarthAtRecordShort = "Запись ";

} // namespace window_texts

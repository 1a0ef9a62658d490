#pragma once
// The about box's texts, Label1 to Label6, for every view of it. Label1's
// four lines are separated by line feeds here; each view shows them as four
// lines.
namespace about_texts {

inline constexpr const char* Purpose = "Авторы: команда проекта «Кордава полигон»\n"
                                       "Программа предназначена для обрисовывания эталонного трека\n"
                                       "разрешённой и запрещённой зоной.\n";
inline constexpr const char* Mail = "E-mail: polygon@example.org";
inline constexpr const char* Site = "Сайт: https://polygon.example.org";
inline constexpr const char* Phone = "Телефон: сообщаем по запросу на e-mail";
inline constexpr const char* Fax = "Факс: не используется";
inline constexpr const char* Year = "Год выпуска: 2009";

// The labels in the order the box sets them, Label1 first.
inline constexpr const char* Labels[] = {Purpose, Mail, Site, Phone, Fax, Year};

} // namespace about_texts

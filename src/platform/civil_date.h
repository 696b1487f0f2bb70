#pragma once
// Proleptic Gregorian calendar arithmetic on plain year/month/day numbers, for code that must not
// depend on a time-zone database (date texts read from SQLite, date values prepared for PostgreSQL).

namespace pelmora {

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);  // month 1..12
// Days since 1970-01-01 of a civil date, and back (H. Hinnant's algorithms).
long long DaysFromCivil(long long year, unsigned month, unsigned day);
void CivilFromDays(long long days, int& year, int& month, int& day);

}  // namespace pelmora

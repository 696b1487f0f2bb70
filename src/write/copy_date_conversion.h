#pragma once
// Date values of a COPY read on the client instead of by the statement's to_timestamp call, so
// that a load with date formats can go straight into its table. Only where the server's reading is
// certain: the call must be one of the two shapes the statement builder writes, its template made
// of fixed-width numeric fields and plain separators, the column a date or timestamp (a time zone
// that could shift a wall-clock time only when the session's zone is UTC), and each value written
// exactly in the template's widths with a real calendar date and time. Anything else is left to
// the server.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

class TCopyDateConversion {
public:
  // valueRef: the column's value expression; paramRef: its parameter (":p_day_0"); columnType: the
  // column's type without modifier as format_type gives it; sessionTimeZone: the session's
  // TimeZone setting. Null when the values cannot be read here with certainty.
  static std::unique_ptr<TCopyDateConversion> Create(const std::string& valueRef, const std::string& paramRef,
                                                     const std::string& columnType,
                                                     const std::string& sessionTimeZone);

  // Appends the COPY text the server would store for the bound text value; false, with out
  // unchanged, when the value is not one whose reading is certain (the server must read it).
  bool Append(std::string_view value, std::string& out) const;

  // True for the zone names that mean UTC, which has no daylight-saving shifts.
  static bool IsUtcZone(std::string_view zone);

  enum class TTarget { Date, Timestamp, TimestampTz };
  enum class TField { Literal, Year, Month, Day, Hour24, Hour12, Minute, Second, Milli, Micro, Meridiem };
  struct TElement {
    TField Field = TField::Literal;
    char Char = 0;  // the literal character
  };

private:
  TCopyDateConversion(std::vector<TElement> elements, TTarget target)
      : elements_(std::move(elements)), target_(target) {}
  // The template's elements; false for a template with anything beyond the fields read here.
  static bool Compile(std::string_view tmpl, std::vector<TElement>& elements);

  std::vector<TElement> elements_;
  TTarget target_;
};

}  // namespace pelmora

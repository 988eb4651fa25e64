// The tables of a report: CSV files (RFC 4180) and one JSON document with
// the same content.
#pragma once

#include <map>
#include <string>

#include "tools/report.h"

namespace gvt {

// File name -> contents of every CSV table of the report.
std::map<std::string, std::string> csv_tables(const Report& r);

#ifdef GELVARN_JSON
// The same content as one JSON document (when built with nlohmann-json).
std::string json_document(const Report& r);
#endif

// One CSV field, quoted when it holds a comma, a quote or a line end.
std::string csv_field(const std::string& s);

}  // namespace gvt

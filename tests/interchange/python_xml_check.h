#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// Parses an XML text with python3's xml.etree (an XML parser independent of the code that wrote
// it) and returns what the given Python expression prints, with `root` the parsed document's root
// element; for example "len(root.findall('.//{ns}node'))". Returns "unavailable" when python3
// cannot be run and "parse error" when the text is not well-formed XML.
inline std::string evaluateWithPythonXml(const std::string& xml, const std::string& expression) {
  if (std::system("python3 -c 'import xml.etree.ElementTree' >/dev/null 2>&1") != 0) {
    return "unavailable";
  }
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  const std::string stem = "kintrace_xml_" + std::to_string(::getpid());
  const std::filesystem::path input = folder / (stem + ".xml");
  const std::filesystem::path output = folder / (stem + ".out");
  std::ofstream(input, std::ios::binary) << xml;
  const std::string command =
      "python3 -c \"import sys, xml.etree.ElementTree as ET\n"
      "try:\n  root = ET.parse(sys.argv[1]).getroot()\n"
      "except ET.ParseError:\n  print('parse error'); sys.exit(0)\n"
      "print(" + expression + ")\" '" + input.string() + "' > '" + output.string() + "'";
  const int status = std::system(command.c_str());
  std::string result;
  std::ifstream in(output);
  std::getline(in, result);
  std::filesystem::remove(input);
  std::filesystem::remove(output);
  return status == 0 ? result : "python failed";
}

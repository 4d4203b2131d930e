#include "output/text_record_writer.h"

#include <string_view>
#include <utility>
#include <vector>

#include "output/file_formats.h"
#include "output/renderers.h"

namespace kintrace {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr auto kLineLimit = static_cast<std::size_t>(freeRecordLineLimit);
constexpr auto kFreeRealWidth = static_cast<std::size_t>(freeRealWidth);

std::string asterisks(int width) { return std::string(static_cast<std::size_t>(width), '*'); }

// The text of one value field.
std::string renderField(const LayoutField& field, const RecordValue& value) {
  using Kind = LayoutField::Kind;
  switch (field.kind) {
    case Kind::fixed:
      if (const auto* real = std::get_if<double>(&value)) {
        return renderFixed(*real, field.width, field.precision);
      }
      if (const auto* whole = std::get_if<std::int32_t>(&value)) {
        return renderFixed(static_cast<double>(*whole), field.width, field.precision);
      }
      return asterisks(field.width);
    case Kind::integer:
      if (const auto* whole = std::get_if<std::int32_t>(&value)) {
        return renderInteger(*whole, field.width, field.precision);
      }
      return asterisks(field.width);
    case Kind::text:
      if (const auto* text = std::get_if<std::string_view>(&value)) {
        return renderText(*text, field.width);
      }
      return asterisks(field.width);
    case Kind::fullText:
      if (const auto* text = std::get_if<std::string_view>(&value)) return std::string(*text);
      return {};
    default:
      return {};
  }
}

}  // namespace

TextRecordWriter::TextRecordWriter() = default;

TextRecordWriter::~TextRecordWriter() {
  if (sink_ != nullptr) (void)close();
}

WriteStatus TextRecordWriter::openReplace(const std::filesystem::path& path) {
  auto sink = std::make_unique<FileSink>(path, FileSink::Mode::replace);
  WriteStatus opened = sink->status();
  if (!opened.ok) {
    if (sink_ != nullptr) (void)close();
    closedStatus_ = opened;
    return opened;
  }
  open(std::move(sink));
  return opened;
}

void TextRecordWriter::openInMemory(std::string& bytes) {
  open(std::make_unique<MemorySink>(bytes));
}

void TextRecordWriter::open(std::unique_ptr<ByteSink> sink) {
  if (sink_ != nullptr) (void)close();
  sink_ = std::move(sink);
  closedStatus_ = WriteStatus::success();
  line_.clear();
  column_ = 0;
  lineOpen_ = false;
  lineHoldsItem_ = false;
}

const WriteStatus& TextRecordWriter::status() const {
  return sink_ != nullptr ? sink_->status() : closedStatus_;
}

WriteStatus TextRecordWriter::close() {
  if (sink_ == nullptr) return closedStatus_;
  // A line left open by a no-line-end record is ended rather than lost.
  if (lineOpen_) endLine();
  sink_->finish();
  closedStatus_ = sink_->status();
  sink_.reset();
  return closedStatus_;
}

void TextRecordWriter::writeLine(std::string_view text) {
  if (lineOpen_) endLine();
  put(text);
  endLine();
}

void TextRecordWriter::writeRendered(std::string_view bytes) {
  if (lineOpen_) endLine();
  if (sink_ != nullptr) sink_->append(bytes);
}

void TextRecordWriter::put(std::string_view text) {
  if (line_.size() < column_ + text.size()) line_.resize(column_ + text.size(), ' ');
  line_.replace(column_, text.size(), text);
  column_ += text.size();
}

void TextRecordWriter::endLine() {
  line_.append(kLineEnd);
  if (sink_ != nullptr) sink_->append(line_);
  line_.clear();
  column_ = 0;
  lineOpen_ = false;
  lineHoldsItem_ = false;
}

void TextRecordWriter::writeLaidOut(const RecordLayout& layout, std::span<const double> values) {
  std::vector<RecordValue> list(values.begin(), values.end());
  writeLaidOut(layout, list);
}

void TextRecordWriter::writeLaidOut(const RecordLayout& layout,
                                    std::span<const RecordValue> values) {
  using Kind = LayoutField::Kind;
  std::size_t next = 0;  // index of the next value to place
  // Each pass places the layout once on the current line. A pass ends the record where a value
  // field (or a stop mark) finds no value left; otherwise the layout is reused on a new line while
  // values remain.
  for (;;) {
    const std::size_t usedBefore = next;
    for (const auto& field : layout.fields) {
      switch (field.kind) {
        case Kind::literal:
          put(field.literal);
          break;
        case Kind::skip:
          ++column_;
          break;
        case Kind::noLineEnd:
          break;
        case Kind::stopIfNoValues:
          if (next == values.size()) {
            endLine();
            return;
          }
          break;
        default:
          // Value fields: `repeat` of them in a row; the record ends at the first without value.
          for (int copy = 0; copy < field.repeat; ++copy) {
            if (next == values.size()) {
              endLine();
              return;
            }
            put(renderField(field, values[next++]));
          }
          break;
      }
    }
    // A layout that places no value cannot use the rest: those values are dropped.
    if (next < values.size() && next > usedBefore) {
      endLine();
      continue;
    }
    if (!layout.fields.empty() && layout.fields.back().kind == Kind::noLineEnd) {
      lineOpen_ = true;
      return;
    }
    endLine();
    return;
  }
}

void TextRecordWriter::startFreeFormLine() {
  leadingBlankPending_ = true;
  lineHoldsItem_ = false;
}

void TextRecordWriter::putFreeFormString(std::string_view text) {
  // A string that does not fit after earlier items starts a new line.
  if (lineHoldsItem_ && column_ + text.size() > kLineLimit) {
    endLine();
    startFreeFormLine();
  }
  // Each pass writes the leading blank if due and as much of the string as the line holds; a
  // string longer than the rest of the line continues on the next line after its leading blank.
  for (;;) {
    if (leadingBlankPending_) {
      put(" ");
      leadingBlankPending_ = false;
    }
    lineHoldsItem_ = true;
    const std::size_t room = kLineLimit > column_ ? kLineLimit - column_ : 0;
    if (text.size() <= room) {
      put(text);
      return;
    }
    put(text.substr(0, room));
    text.remove_prefix(room);
    endLine();
    startFreeFormLine();
  }
}

void TextRecordWriter::writeFreeForm(std::span<const double> values) {
  std::vector<FreeFormValue> list(values.begin(), values.end());
  writeFreeForm(list);
}

void TextRecordWriter::writeFreeForm(std::span<const FreeFormValue> values) {
  // A line left open by a no-line-end record is continued; otherwise a new line begins.
  if (lineOpen_) {
    leadingBlankPending_ = false;
    lineOpen_ = false;
  } else {
    startFreeFormLine();
  }
  for (const auto& value : values) {
    if (const auto* text = std::get_if<std::string_view>(&value)) {
      putFreeFormString(*text);
      continue;
    }
    if (column_ + kFreeRealWidth > kLineLimit) {
      endLine();
      startFreeFormLine();
    }
    leadingBlankPending_ = false;  // the number's own field begins with blanks
    put(renderFreeReal(std::get<double>(value)));
    lineHoldsItem_ = true;
  }
  if (line_.empty()) put(" ");
  endLine();
}

}  // namespace kintrace

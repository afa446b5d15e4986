// Screen emulation for the pty driver.
#include "pty_screen.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr char ESC = 0x1B;
constexpr char BEL = 0x07;
constexpr int TAB_WIDTH = 8;
constexpr unsigned char UTF8_LEAD_2 = 0xC0, UTF8_LEAD_3 = 0xE0, UTF8_LEAD_4 = 0xF0;
constexpr unsigned char UTF8_LEAD_END = 0xF8;
constexpr int MODE_ALT_SCREEN = 1049, MODE_ALT_SCREEN_OLD = 47, MODE_ALT_SCREEN_47 = 1047;

}  // namespace

pty_screen::pty_screen() : rows_(SCREEN_ROWS, std::string(SCREEN_COLS, ' ')) {}

bool pty_screen::shows(const std::string &text) const {
  for (const std::string &row : rows_)
    if (row.find(text) != std::string::npos) return true;
  return false;
}

std::string pty_screen::dump() const {
  std::string out;
  for (const std::string &row : rows_) out += row + "\n";
  return out;
}

void pty_screen::clamp_cursor() {
  row_ = std::clamp(row_, 0, SCREEN_ROWS - 1);
  col_ = std::clamp(col_, 0, SCREEN_COLS - 1);
}

int pty_screen::param(size_t i, int fallback) const {
  // parameters are the ';'-separated numbers of csi_ (a leading '?' or '>' skipped)
  size_t pos = 0;
  while (pos < csi_.size() && (csi_[pos] == '?' || csi_[pos] == '>' || csi_[pos] == '=')) ++pos;
  for (size_t k = 0; k < i; ++k) {
    pos = csi_.find(';', pos);
    if (pos == std::string::npos) return fallback;
    ++pos;
  }
  if (pos >= csi_.size() || csi_[pos] < '0' || csi_[pos] > '9') return fallback;
  return std::atoi(csi_.c_str() + pos);
}

void pty_screen::scroll_up(int top, int bottom, int count) {
  for (int k = 0; k < count; ++k) {
    rows_.erase(rows_.begin() + top);
    rows_.insert(rows_.begin() + bottom, std::string(SCREEN_COLS, ' '));
  }
}

void pty_screen::scroll_down(int top, int bottom, int count) {
  for (int k = 0; k < count; ++k) {
    rows_.erase(rows_.begin() + bottom);
    rows_.insert(rows_.begin() + top, std::string(SCREEN_COLS, ' '));
  }
}

void pty_screen::erase(int row, int from_col, int to_col) {
  from_col = std::max(from_col, 0);
  to_col = std::min(to_col, SCREEN_COLS - 1);
  for (int c = from_col; c <= to_col; ++c) rows_[row][c] = ' ';
}

void pty_screen::line_feed() {
  if (row_ == region_bottom_) {
    scroll_up(region_top_, region_bottom_, 1);
  } else if (row_ < SCREEN_ROWS - 1) {
    ++row_;
  }
}

void pty_screen::reverse_line_feed() {
  if (row_ == region_top_) {
    scroll_down(region_top_, region_bottom_, 1);
  } else if (row_ > 0) {
    --row_;
  }
}

void pty_screen::put(char c) {
  if (wrap_pending_) {
    wrap_pending_ = false;
    col_ = 0;
    line_feed();
  }
  rows_[row_][col_] = c;
  last_char_ = c;
  if (col_ == SCREEN_COLS - 1) {
    wrap_pending_ = true;
  } else {
    ++col_;
  }
}

void pty_screen::run_csi(char final_byte) {
  bool private_mode = !csi_.empty() && csi_[0] == '?';
  int n = param(0, 1);
  if (n < 1) n = 1;
  wrap_pending_ = false;
  switch (final_byte) {
    case 'A': row_ -= n; break;
    case 'B': row_ += n; break;
    case 'C': col_ += n; break;
    case 'D': col_ -= n; break;
    case 'E': row_ += n; col_ = 0; break;
    case 'F': row_ -= n; col_ = 0; break;
    case 'G': case '`': col_ = n - 1; break;
    case 'd': row_ = n - 1; break;
    case 'H': case 'f': row_ = param(0, 1) - 1; col_ = param(1, 1) - 1; break;
    case 'J': {
      int mode = param(0, 0);
      if (mode == 0) {
        erase(row_, col_, SCREEN_COLS - 1);
        for (int r = row_ + 1; r < SCREEN_ROWS; ++r) erase(r, 0, SCREEN_COLS - 1);
      } else if (mode == 1) {
        for (int r = 0; r < row_; ++r) erase(r, 0, SCREEN_COLS - 1);
        erase(row_, 0, col_);
      } else {
        for (int r = 0; r < SCREEN_ROWS; ++r) erase(r, 0, SCREEN_COLS - 1);
      }
      break;
    }
    case 'K': {
      int mode = param(0, 0);
      if (mode == 0) erase(row_, col_, SCREEN_COLS - 1);
      else if (mode == 1) erase(row_, 0, col_);
      else erase(row_, 0, SCREEN_COLS - 1);
      break;
    }
    case 'L':
      if (row_ >= region_top_ && row_ <= region_bottom_) scroll_down(row_, region_bottom_, std::min(n, region_bottom_ - row_ + 1));
      break;
    case 'M':
      if (row_ >= region_top_ && row_ <= region_bottom_) scroll_up(row_, region_bottom_, std::min(n, region_bottom_ - row_ + 1));
      break;
    case 'P': {
      std::string &r = rows_[row_];
      int count = std::min(n, SCREEN_COLS - col_);
      r.erase(col_, count);
      r.append(count, ' ');
      break;
    }
    case '@': {
      std::string &r = rows_[row_];
      int count = std::min(n, SCREEN_COLS - col_);
      r.insert(col_, count, ' ');
      r.resize(SCREEN_COLS);
      break;
    }
    case 'X': erase(row_, col_, col_ + n - 1); break;
    case 'S': scroll_up(region_top_, region_bottom_, std::min(n, SCREEN_ROWS)); break;
    case 'T': scroll_down(region_top_, region_bottom_, std::min(n, SCREEN_ROWS)); break;
    case 'b':
      for (int k = 0; k < n && k < SCREEN_COLS * SCREEN_ROWS; ++k) put(last_char_);
      return;
    case 'r':
      region_top_ = std::clamp(param(0, 1) - 1, 0, SCREEN_ROWS - 1);
      region_bottom_ = std::clamp(param(1, SCREEN_ROWS) - 1, region_top_, SCREEN_ROWS - 1);
      row_ = 0;
      col_ = 0;
      break;
    case 's': saved_row_ = row_; saved_col_ = col_; break;
    case 'u': row_ = saved_row_; col_ = saved_col_; break;
    case 'h': case 'l':
      if (private_mode) {
        int mode = param(0, 0);
        if (mode == MODE_ALT_SCREEN || mode == MODE_ALT_SCREEN_OLD || mode == MODE_ALT_SCREEN_47)
          for (int r = 0; r < SCREEN_ROWS; ++r) erase(r, 0, SCREEN_COLS - 1);
      }
      break;
    default: break;  // m (attributes) and everything else: no effect on the text
  }
  clamp_cursor();
}

void pty_screen::feed(const char *data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    char c = data[i];
    unsigned char u = static_cast<unsigned char>(c);
    switch (state_) {
      case parse_state::ground:
        if (c == ESC) {
          state_ = parse_state::escape;
        } else if (c == '\r') {
          col_ = 0;
          wrap_pending_ = false;
        } else if (c == '\n' || c == '\v' || c == '\f') {
          wrap_pending_ = false;
          line_feed();
        } else if (c == '\b') {
          wrap_pending_ = false;
          if (col_ > 0) --col_;
        } else if (c == '\t') {
          wrap_pending_ = false;
          col_ = std::min(SCREEN_COLS - 1, (col_ / TAB_WIDTH + 1) * TAB_WIDTH);
        } else if (u >= UTF8_LEAD_2 && u < UTF8_LEAD_END) {
          utf8_left_ = u >= UTF8_LEAD_4 ? 3 : u >= UTF8_LEAD_3 ? 2 : 1;
          put(SCREEN_OTHER_GLYPH);
          state_ = parse_state::utf8;
        } else if (u >= ' ' && u < 0x7F) {
          put(line_drawing_ && u >= '_' ? SCREEN_OTHER_GLYPH : c);
        }
        // other control bytes (BEL, SO, SI, NUL) and stray continuation bytes: ignored
        break;
      case parse_state::utf8:
        if ((u & 0xC0) == 0x80 && --utf8_left_ > 0) break;
        state_ = parse_state::ground;
        if ((u & 0xC0) != 0x80) --i;  // not a continuation: read it again as ground
        break;
      case parse_state::escape:
        state_ = parse_state::ground;
        switch (c) {
          case '[': csi_.clear(); state_ = parse_state::csi; break;
          case ']': state_ = parse_state::osc; break;
          case '(': case ')': case '*': case '+': csi_ = c; state_ = parse_state::escape_charset; break;
          case '7': saved_row_ = row_; saved_col_ = col_; break;
          case '8': row_ = saved_row_; col_ = saved_col_; wrap_pending_ = false; break;
          case 'D': wrap_pending_ = false; line_feed(); break;
          case 'E': wrap_pending_ = false; col_ = 0; line_feed(); break;
          case 'M': wrap_pending_ = false; reverse_line_feed(); break;
          case 'c':
            *this = pty_screen();
            break;
          default: break;  // ESC =, ESC >, and the rest
        }
        break;
      case parse_state::escape_charset:
        if (csi_ == "(") line_drawing_ = (c == '0');
        state_ = parse_state::ground;
        break;
      case parse_state::csi:
        if (u >= 0x40 && u <= 0x7E) {
          state_ = parse_state::ground;
          run_csi(c);
        } else {
          csi_ += c;
        }
        break;
      case parse_state::osc:
        if (c == BEL) state_ = parse_state::ground;
        else if (c == ESC) state_ = parse_state::osc_escape;
        break;
      case parse_state::osc_escape:
        state_ = c == '\\' ? parse_state::ground : parse_state::osc;
        break;
    }
  }
}

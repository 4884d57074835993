// snprintf and vsnprintf for DOS, where no C library is linked: the
// conversions the program uses (d, i, u, x, X, c, s, p and %), with the
// flags '-' and '0', a width, a precision for strings, and the length
// modifiers hh, h, l, ll, z, j and t.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace {

// Output that counts every character and keeps those that fit.
struct Sink {
  char* buffer;
  std::size_t capacity;
  std::size_t length = 0;

  void put(char c) {
    if (length + 1 < capacity) {
      buffer[length] = c;
    }
    ++length;
  }
  void repeat(char c, int count) {
    for (int i = 0; i < count; ++i) {
      put(c);
    }
  }
};

struct Directive {
  bool left = false;
  bool zeros = false;
  int width = 0;
  int precision = -1;
};

void put_padded(Sink& out, const Directive& directive, const char* text, std::size_t length,
                bool negative) {
  const int body = static_cast<int>(length) + (negative ? 1 : 0);
  const int padding = directive.width > body ? directive.width - body : 0;
  if (!directive.left && !directive.zeros) {
    out.repeat(' ', padding);
  }
  if (negative) {
    out.put('-');
  }
  if (!directive.left && directive.zeros) {
    out.repeat('0', padding);
  }
  for (std::size_t i = 0; i < length; ++i) {
    out.put(text[i]);
  }
  if (directive.left) {
    out.repeat(' ', padding);
  }
}

void put_number(Sink& out, Directive directive, std::uint64_t value, unsigned base, bool upper,
                bool negative) {
  char digits[24];
  std::size_t count = 0;
  const char* symbols = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  // Division by a constant base, 32 bits at a time where the value allows:
  // 64-bit division is slow without a library.
  do {
    if (value <= 0xffffffff) {
      auto small = static_cast<std::uint32_t>(value);
      digits[count++] = symbols[small % base];
      value = small / base;
    } else {
      digits[count++] = symbols[value % base];
      value /= base;
    }
  } while (value != 0);
  char text[24];
  for (std::size_t i = 0; i < count; ++i) {
    text[i] = digits[count - 1 - i];
  }
  if (directive.left) {
    directive.zeros = false;
  }
  put_padded(out, directive, text, count, negative);
}

}  // namespace

extern "C" int vsnprintf(char* buffer, std::size_t capacity, const char* format,
                         std::va_list args) {
  Sink out{buffer, capacity};
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') {
      out.put(*p);
      continue;
    }
    Directive directive;
    for (++p; *p == '-' || *p == '0'; ++p) {
      (*p == '-' ? directive.left : directive.zeros) = true;
    }
    if (*p == '*') {
      directive.width = va_arg(args, int);
      if (directive.width < 0) {
        directive.left = true;
        directive.width = -directive.width;
      }
      ++p;
    }
    for (; *p >= '0' && *p <= '9'; ++p) {
      directive.width = directive.width * 10 + (*p - '0');
    }
    if (*p == '.') {
      directive.precision = 0;
      if (*++p == '*') {
        directive.precision = va_arg(args, int);
        ++p;
      }
      for (; *p >= '0' && *p <= '9'; ++p) {
        directive.precision = directive.precision * 10 + (*p - '0');
      }
    }
    int longs = 0;  // 2 for long long and intmax_t; size_t and ptrdiff_t are int-sized
    for (; *p == 'h' || *p == 'l' || *p == 'z' || *p == 'j' || *p == 't'; ++p) {
      if (*p == 'l') {
        ++longs;
      } else if (*p == 'j') {
        longs = 2;
      }
    }
    switch (*p) {
      case 'd':
      case 'i': {
        const std::int64_t value = longs >= 2 ? va_arg(args, long long) : va_arg(args, int);
        const bool negative = value < 0;
        const std::uint64_t magnitude = negative ? std::uint64_t{0} - static_cast<std::uint64_t>(value)
                                                 : static_cast<std::uint64_t>(value);
        put_number(out, directive, magnitude, 10, false, negative);
        break;
      }
      case 'u':
      case 'x':
      case 'X': {
        const std::uint64_t value =
            longs >= 2 ? va_arg(args, unsigned long long) : va_arg(args, unsigned);
        put_number(out, directive, value, *p == 'u' ? 10 : 16, *p == 'X', false);
        break;
      }
      case 'p':
        put_number(out, directive, reinterpret_cast<std::uintptr_t>(va_arg(args, void*)), 16, false,
                   false);
        break;
      case 'c': {
        const char c = static_cast<char>(va_arg(args, int));
        directive.zeros = false;
        put_padded(out, directive, &c, 1, false);
        break;
      }
      case 's': {
        const char* text = va_arg(args, const char*);
        if (text == nullptr) {
          text = "(null)";
        }
        std::size_t length = 0;
        while (text[length] != '\0' &&
               (directive.precision < 0 || length < static_cast<std::size_t>(directive.precision))) {
          ++length;
        }
        directive.zeros = false;
        put_padded(out, directive, text, length, false);
        break;
      }
      case '%':
        out.put('%');
        break;
      default:
        return -1;
    }
  }
  if (capacity != 0) {
    buffer[out.length < capacity ? out.length : capacity - 1] = '\0';
  }
  return static_cast<int>(out.length);
}

extern "C" int snprintf(char* buffer, std::size_t capacity, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const int length = vsnprintf(buffer, capacity, format, args);
  va_end(args);
  return length;
}

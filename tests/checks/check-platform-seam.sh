#!/bin/sh
# Only src/platform/posix/ may reach the operating system: no POSIX or
# terminal headers, no time(), sleeps or std::filesystem anywhere else in src/.
cd "$(dirname "$0")/../.." || exit 2
hits=$(grep -rnE '#include <(termios|unistd|fcntl|poll|signal|dirent|pty|sys/[a-z_]+|time|ctime|chrono|thread|filesystem)\.?h?>|std::filesystem|std::this_thread|[^A-Za-z_:]time\(|[^A-Za-z_]u?sleep\(' src \
  --include='*.cpp' --include='*.h' | grep -v '^src/platform/posix/')
if [ -n "$hits" ]; then
  echo "Operating-system calls outside src/platform/posix/:"
  echo "$hits"
  exit 1
fi
echo "platform seam: clean"

// Serial devices: the settings words applied to the terminal record, and a device opened with
// "open driver" semantics over a pseudo-terminal pair.

#include "serial.h"
#include "startup.h"
#include "stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <unistd.h>

namespace
{

// The line as a device opens it before any word: 8-bit characters at 9600 baud.
KXSerialLine startline()
{
    KXSerialLine line;
    memset(&line, 0, sizeof line);
    line.tio.c_cflag = CS8 | CREAD;
    cfsetispeed(&line.tio, B9600);
    cfsetospeed(&line.tio, B9600);
    return line;
}

KXSerialLine apply(std::initializer_list<const char *> words)
{
    KXSerialLine line = startline();
    for (const char *w : words)
        parseSerialControlStr(w, line);
    return line;
}

} // namespace

TEST(SerialSettings, WordsSetSpeedParityDataAndStopBits)
{
    KXSerialLine line = apply({"BAUD=19200", "P=e", "D=7", "S=2"});
    EXPECT_EQ(cfgetispeed(&line.tio), speed_t(B19200));
    EXPECT_EQ(cfgetospeed(&line.tio), speed_t(B19200));
    EXPECT_TRUE(line.tio.c_cflag & PARENB);
    EXPECT_FALSE(line.tio.c_cflag & PARODD);
    EXPECT_EQ(line.tio.c_cflag & CSIZE, tcflag_t(CS7));
    EXPECT_TRUE(line.tio.c_cflag & CSTOPB);

    line = apply({"parity=O", "data=6", "stop=2"});
    EXPECT_EQ(line.tio.c_cflag & (PARENB | PARODD), tcflag_t(PARENB | PARODD));
    EXPECT_EQ(line.tio.c_cflag & CSIZE, tcflag_t(CS6));
    line = apply({"parity=O", "parity=n", "stop=2", "stop=1.5", "data=7", "data=8"});
    EXPECT_FALSE(line.tio.c_cflag & (PARENB | PARODD));
    EXPECT_FALSE(line.tio.c_cflag & CSTOPB);
    EXPECT_EQ(line.tio.c_cflag & CSIZE, tcflag_t(CS8));
}

TEST(SerialSettings, SpeedsAndWordsThatChangeNothing)
{
    struct Case {
        const char *word;
        speed_t speed;
        uint32_t otherspeed;
    };
    const Case cases[] = {
        {"baud=3600", B4800, 0},      {"baud=110", B0, 0},          {"baud=57600", B57600, 0},
        {"=2400", B2400, 0},          {"b=300", B300, 0},           {"BaUd=38400", B38400, 0},
        {"baud=14400", B9600, 14400}, {"baud=16600", B9600, 16600}, {"baud=7200", B9600, 7200},
        {"baud=28800", B9600, 28800}, {"speed=19200", B9600, 0},    {"baud", B9600, 0},
        {"bauds=19200", B9600, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        KXSerialLine line = apply({c.word});
        EXPECT_EQ(cfgetispeed(&line.tio), c.speed);
        EXPECT_EQ(cfgetospeed(&line.tio), c.speed);
        EXPECT_EQ(line.otherspeed, c.otherspeed);
        EXPECT_EQ(line.tio.c_cflag & ~tcflag_t(CBAUD), tcflag_t(CS8 | CREAD));
    }
    // Values that are not one of the choices leave the flags alone.
    KXSerialLine line = apply({"parity=x", "data=5", "stop=3", "p=", "d=", "s="});
    EXPECT_EQ(line.tio.c_cflag & ~tcflag_t(CBAUD), tcflag_t(CS8 | CREAD));
    // A speed word after an odd speed returns to the terminal's own constants.
    line = apply({"baud=14400", "baud=2400"});
    EXPECT_EQ(cfgetispeed(&line.tio), speed_t(B2400));
    EXPECT_EQ(line.otherspeed, 0u);
}

class SerialDevice : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
        saved = KXserialcontrolstring;
    }
    void TearDown() override
    {
        KXserialcontrolstring = saved;
        if (stream != nullptr)
            KXS_close(stream);
        close(master);
        close(slave);
    }
    IO_header *opendevice(const char *settings)
    {
        std::string s(settings);
        KXserialcontrolstring = &s[0];
        stream = KXS_open(name, "r+b", false, true, 0);
        KXserialcontrolstring = saved;
        return stream;
    }
    int master = -1, slave = -1;
    char name[256] = {};
    char *saved = nullptr;
    IO_header *stream = nullptr;
};

TEST_F(SerialDevice, OpensWithTheDefaultSettings)
{
    ASSERT_NE(opendevice("baud=9600 parity=N data=8 stop=1"), nullptr);
    struct termios t;
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    EXPECT_EQ(cfgetispeed(&t), speed_t(B9600));
    EXPECT_EQ(cfgetospeed(&t), speed_t(B9600));
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_FALSE(t.c_cflag & (PARENB | PARODD | CSTOPB));
    EXPECT_TRUE(fcntl(fileno(stream->fptr), F_GETFL) & O_NONBLOCK);

    // Bytes written to the device reach the other end, and back.
    uint32_t count = 0;
    ASSERT_EQ(KXS_write("ping", 1, 4, stream), IO_NORMAL);
    KXS_flush(stream);
    char buffer[16] = {};
    struct pollfd p = {master, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1);
    ASSERT_EQ(read(master, buffer, sizeof buffer), 4);
    EXPECT_EQ(std::string(buffer, 4), "ping");
    // The line discipline keeps its line mode: input arrives by lines.
    ASSERT_EQ(write(master, "pong\n", 5), 5);
    struct pollfd q = {slave, POLLIN, 0};
    ASSERT_EQ(poll(&q, 1, 5000), 1);
    count = 5;
    ASSERT_EQ(KXS_read(buffer, 1, count, stream), IO_NORMAL);
    EXPECT_EQ(std::string(buffer, count), "pong\n");
}

TEST_F(SerialDevice, OpensWithTheGivenSettings)
{
    ASSERT_NE(opendevice("BAUD=19200 P=e D=7 S=2 speed=300 baud"), nullptr);
    struct termios t;
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    EXPECT_EQ(cfgetispeed(&t), speed_t(B19200));
    EXPECT_EQ(cfgetospeed(&t), speed_t(B19200));
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    // A pseudo-terminal keeps 8-bit characters without parity whatever it is told (the words
    // themselves are checked on the terminal record above).
}

TEST_F(SerialDevice, SpeedsWithoutATerminalConstant)
{
    ASSERT_NE(opendevice("baud=28800"), nullptr);
    struct termios t;
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    // The kernel holds the speed as a number of its own.
    EXPECT_EQ(t.c_cflag & CBAUD, tcflag_t(0010000)); // BOTHER
}

#!/usr/bin/env python3
"""Golden bytes for the station datagram, built without the program's code.

Writes three lines of hex to stdout (the checked-in td_golden.txt is this output):
  image     the 304-byte craft image (fields little-endian at their image offsets)
  packet    the datagram a station sends for that image, assembled field by field from the
            datagram layout (big-endian fields at datagram offsets)
  received  the image a receiver rebuilds from that datagram (the version word then holds the
            first four name characters in reverse order)
The datagram is also built a second way, by the reversal rule (byte i = image byte 303 - i, then
the name and site code copied in reading order), and the two must agree.

Run: python3 tests/world/td_golden.py > tests/world/td_golden.txt
"""
import struct
import sys

SIZE = 304

# (image offset, struct format, value) for every written field of the image.
NAME = b"ABCDEFG"
SITE = b"KXY"
FIELDS = {
    "step_time": (0, "d", 123.456),
    "hinge": [(8 + 8 * i, "d", v) for i, v in enumerate([1.5, -2.25, 3.125, -4.0, 5.75, -6.5, 7.0, -8.875])],
    "speed": (72, "d", 450.5),
    "load": (80, "d", 1.25),
    "aoa": (88, "d", 0.05),
    "sideslip": (96, "d", -0.01),
    "blend_x": (104, "d", 0.25),
    "blend_y": (112, "d", 0.5),
    "blend_z": (120, "d", 0.75),
    "centre3": (128, "h", -3),
    "centre2": (130, "h", 200),
    "centre1": (132, "h", -4000),
    "head_az": (136, "i", 1234),
    "head_el": (140, "i", -567),
    "rate3": (144, "f", 10.5),
    "rate2": (148, "f", -20.25),
    "rate1": (152, "f", 30.125),
    "att3": (156, "i", 0x1111),
    "att2": (160, "i", 0x2222),
    "att1": (164, "i", 0xC000),
    "acc_up": (168, "f", -1.5),
    "acc_north": (172, "f", 2.5),
    "acc_east": (176, "f", 3.5),
    "vel_up": (180, "f", 100.0),
    "vel_north": (184, "f", -200.0),
    "vel_east": (188, "f", 300.0),
    "pos_z": (192, "i", 0x0A0B0C0D),
    "pos_y": (196, "i", 0x05060708),
    "pos_x": (200, "i", 0x01020304),
    "store": (204, "f", 1000.0),
    "fuel": (208, "f", 2500.5),
    "sysbits": (212, "I", 0x80000006),
    "ground": (216, "i", -12345),
    "state2": (220, "B", 0x21),
    "state1": (221, "B", 0x12),
    "surface": (222, "B", 3),
    "thrust": (223, "B", 200),
    "craft_type": (224, "i", 7),
    "target": (240, "i", 0x7A7B7C7D),
    "checksum": (244, "i", 0x55AA1234),
    "craftid": (248, "i", 0x00420001),
    "hostid": (252, "i", 0x1EADBEEF),
    "status": (256, "h", 0x0214),
    "version": (296, "i", 0x10000),
}


def field(name, index=None):
    entry = FIELDS[name]
    return entry[index] if index is not None else entry


def build_image():
    image = bytearray(SIZE)
    for value in FIELDS.values():
        for offset, fmt, number in (value if isinstance(value, list) else [value]):
            struct.pack_into("<" + fmt, image, offset, number)
    image[258:258 + 4] = SITE.ljust(4, b"\0")
    image[262:262 + 32] = NAME.ljust(32, b"\0")
    return image


def build_packet_from_layout(image):
    """The datagram assembled from the layout table, field by field."""
    p = bytearray(SIZE)

    def be(offset, name, index=None):
        _, fmt, number = field(name, index)
        struct.pack_into(">" + fmt, p, offset, number)

    p[0:4] = bytes(reversed(image[300:304]))       # unwritten image bytes 303..300
    p[4:36] = image[262:294]                        # name in reading order
    p[36:40] = image[258:262]                       # site code in reading order
    p[40:42] = bytes([image[263], image[262]])      # name bytes 1 and 0
    p[42:46] = bytes(reversed(image[258:262]))      # site code bytes 3..0
    be(46, "status")
    be(48, "hostid")
    be(52, "craftid")
    be(56, "checksum")
    be(60, "target")                                # target word (zero in most images)
    p[64:76] = bytes(reversed(image[228:240]))      # unwritten image bytes 239..228
    be(76, "craft_type")
    be(80, "thrust")
    be(81, "surface")
    be(82, "state1")
    be(83, "state2")
    be(84, "ground")
    be(88, "sysbits")
    be(92, "fuel")
    be(96, "store")
    be(100, "pos_x")
    be(104, "pos_y")
    be(108, "pos_z")
    be(112, "vel_east")
    be(116, "vel_north")
    be(120, "vel_up")
    be(124, "acc_east")
    be(128, "acc_north")
    be(132, "acc_up")
    be(136, "att1")
    be(140, "att2")
    be(144, "att3")
    be(148, "rate1")
    be(152, "rate2")
    be(156, "rate3")
    be(160, "head_el")
    be(164, "head_az")
    p[168:170] = bytes(reversed(image[134:136]))    # gap after the centre offsets
    be(170, "centre1")
    be(172, "centre2")
    be(174, "centre3")
    be(176, "blend_z")
    be(184, "blend_y")
    be(192, "blend_x")
    be(200, "sideslip")
    be(208, "aoa")
    be(216, "load")
    be(224, "speed")
    for k in range(8):                              # hinge angles 24 down to 17
        _, fmt, number = field("hinge", 7 - k)
        struct.pack_into(">d", p, 232 + 8 * k, number)
    be(296, "step_time")
    return p


def build_packet_by_reversal(image):
    p = bytearray(image[SIZE - 1 - i] for i in range(SIZE))
    p[4:36] = image[262:294]
    p[36:40] = image[258:262]
    return p


def receive(packet):
    image = bytearray(packet[SIZE - 1 - i] for i in range(SIZE))
    image[262:294] = packet[4:36]
    image[258:262] = packet[36:40]
    return image


def main():
    image = build_image()
    packet = build_packet_from_layout(image)
    if packet != build_packet_by_reversal(image):
        diff = [i for i in range(SIZE) if packet[i] != build_packet_by_reversal(image)[i]]
        sys.exit("layout and reversal rule disagree at bytes %s" % diff)
    assert packet[4:8] == b"ABCD"
    assert packet[100:104] == bytes([1, 2, 3, 4])
    assert packet[60:64] == bytes([0x7A, 0x7B, 0x7C, 0x7D])
    received = receive(packet)
    assert received[296:300] == b"DCBA"
    print("image " + image.hex())
    print("packet " + packet.hex())
    print("received " + received.hex())


if __name__ == "__main__":
    main()

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>BluetoothPrinterService</name>
    <message>
        <location filename="../../printing/bluetoothprinterservice.cpp" line="+147"/>
        <source>The printer could not be saved in the settings. The previous printer stays in effect.</source>
        <translation>The printer could not be saved in the settings. The previous printer stays in effect.</translation>
    </message>
</context>
<context>
    <name>BtPrinterManager</name>
    <message>
        <location filename="../../printing/btprintermanager.cpp" line="+181"/>
        <location line="+178"/>
        <source>Bluetooth scan failed</source>
        <translation>Bluetooth scan failed</translation>
    </message>
    <message>
        <location filename="../../printing/bluetoothprinterservice.cpp" line="-37"/>
        <location filename="../../printing/btprintermanager.cpp" line="+12"/>
        <source>Please wait...</source>
        <translation>Please wait...</translation>
    </message>
    <message>
        <location filename="../../printing/btprintermanager.cpp" line="+10"/>
        <source>Invalid device</source>
        <translation>Invalid device</translation>
    </message>
    <message>
        <location line="+103"/>
        <location line="+17"/>
        <source>Pairing failed</source>
        <translation>Pairing failed</translation>
    </message>
    <message>
        <location line="+7"/>
        <location line="+19"/>
        <location line="+18"/>
        <location line="+46"/>
        <source>Connection failed</source>
        <translation>Connection failed</translation>
    </message>
</context>
<context>
    <name>QHttpNetworkConnection</name>
    <message>
        <location filename="../../printing/wifiprinterservice.cpp" line="+367"/>
        <source>Connection closed</source>
        <translation>Connection closed</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <location filename="../../printing/bluetoothprinter.cpp" line="+73"/>
        <source>Printer not connected</source>
        <translation>Printer not connected</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Printer not ready</source>
        <translation>Printer not ready</translation>
    </message>
    <message>
        <location line="+30"/>
        <source>Sent to the printer; it may still be printing</source>
        <translation>Sent to the printer; it may still be printing</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Printing stopped part-way; the printout may be incomplete</source>
        <translation>Printing stopped part-way; the printout may be incomplete</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Print failed, please retry</source>
        <translation>Print failed, please retry</translation>
    </message>
    <message>
        <location filename="../../printing/bluetoothprinterservice.cpp" line="+96"/>
        <source>Connection test failed</source>
        <translation>Connection test failed</translation>
    </message>
</context>
<context>
    <name>WiFiPrinterService</name>
    <message>
        <location filename="../../printing/wifiprinterservice.cpp" line="+42"/>
        <source>Print successful</source>
        <translation>Print successful</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Print failed with unknown error</source>
        <translation>Print failed with unknown error</translation>
    </message>
    <message>
        <location line="-92"/>
        <source>Print request timeout</source>
        <translation>Print request timeout</translation>
    </message>
    <message>
        <location line="+63"/>
        <source>Invalid server response (JSON parse error)</source>
        <translation>Invalid server response (JSON parse error)</translation>
    </message>
    <message>
        <location line="-25"/>
        <location line="+30"/>
        <location line="+15"/>
        <source>Invalid server response format</source>
        <translation>Invalid server response format</translation>
    </message>
    <message>
        <location line="-9"/>
        <source>Invalid server response (missing code)</source>
        <translation>Invalid server response (missing code)</translation>
    </message>
    <message>
        <location line="-154"/>
        <source>Cloud printer is not configured</source>
        <translation>Cloud printer is not configured</translation>
    </message>
</context>
</TS>

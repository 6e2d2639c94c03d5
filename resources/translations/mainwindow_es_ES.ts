<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>BoxQueue</name>
    <message>
        <location filename="../../mainwindow/boxqueue.cpp" line="+153"/>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
</context>
<context>
    <name>HistoryPage</name>
    <message>
        <location filename="../../mainwindow/historypage.cpp" line="+168"/>
        <source>Searching...</source>
        <translation>Buscando...</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Search</source>
        <translation>Buscar</translation>
    </message>
    <message>
        <location line="+77"/>
        <location line="+68"/>
        <source>No Record Selected</source>
        <translation>Ningún registro elegido</translation>
    </message>
    <message>
        <location line="-64"/>
        <source>Delete Records</source>
        <translation>Borrar registros</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Delete %1 user(s) and all records?</source>
        <translation>¿Borrar %1 usuario(s) y sus registros?</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Yes</source>
        <translation>Sí</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <location line="+67"/>
        <source>Please select ONE record</source>
        <translation>Elija UN solo registro</translation>
    </message>
    <message>
        <location line="+7"/>
        <location line="+6"/>
        <location line="+5"/>
        <location line="+5"/>
        <location line="+68"/>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <location line="-84"/>
        <source>Invalid record selection</source>
        <translation>Selección no válida</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Selected record is invalid</source>
        <translation>Registro no válido</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>User name is empty</source>
        <translation>Nombre vacío</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Birth date is empty</source>
        <translation>Fecha de nacimiento vacía</translation>
    </message>
    <message>
        <location line="+68"/>
        <source>Cannot open invalid record</source>
        <translation>No se puede abrir el registro</translation>
    </message>
</context>
<context>
    <name>MainDialog</name>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="+14"/>
        <source>Dialog</source>
        <translation>Diálogo</translation>
    </message>
    <message>
        <location line="+32"/>
        <source>v0.0.4</source>
        <translation>v0.0.4</translation>
    </message>
    <message>
        <location line="+285"/>
        <location filename="../../mainwindow/maindialog_events.cpp" line="+151"/>
        <location filename="../../mainwindow/maindialog_pages.cpp" line="+18"/>
        <location line="+64"/>
        <location filename="../../mainwindow/maindialog_settings.cpp" line="+101"/>
        <location filename="../../mainwindow/maindialog_visiontests.cpp" line="+27"/>
        <source>Please enter your name</source>
        <translation>Escribe tu nombre</translation>
    </message>
    <message>
        <location line="+109"/>
        <source>Female</source>
        <translation>Femenino</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Male</source>
        <translation>Masculino</translation>
    </message>
    <message>
        <location line="+72"/>
        <location filename="../../mainwindow/maindialog_events.cpp" line="+15"/>
        <location filename="../../mainwindow/maindialog_pages.cpp" line="+1"/>
        <location filename="../../mainwindow/maindialog_settings.cpp" line="+1"/>
        <source>Year-Month-Date</source>
        <translation>Año-Mes-Día</translation>
    </message>
    <message>
        <location line="+24"/>
        <location line="+18"/>
        <location line="+1754"/>
        <location line="+131"/>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <location line="-1868"/>
        <source>Birthday</source>
        <translation>Nacimiento</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>Refer</source>
        <translation>Derivar</translation>
    </message>
    <message>
        <location line="+42"/>
        <location line="+60"/>
        <source>SPHR</source>
        <translation>SPHR</translation>
    </message>
    <message>
        <location line="-40"/>
        <location line="+60"/>
        <location line="+3206"/>
        <location line="+52"/>
        <source>SPH</source>
        <translation>SPH</translation>
    </message>
    <message>
        <location line="-3218"/>
        <source>CYLR</source>
        <translation>CYLR</translation>
    </message>
    <message>
        <location line="+20"/>
        <location line="+60"/>
        <location line="+3112"/>
        <location line="+52"/>
        <source>CYL</source>
        <translation>CYL</translation>
    </message>
    <message>
        <location line="-3184"/>
        <source>CYLL</source>
        <translation>CYLL</translation>
    </message>
    <message>
        <location line="+38"/>
        <source>Pass</source>
        <translation>Aprobado</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>IPD</source>
        <translation>IPD</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>mm</source>
        <translation>mm</translation>
    </message>
    <message>
        <location line="+20"/>
        <location line="+3269"/>
        <source>PD</source>
        <translation>PD</translation>
    </message>
    <message>
        <location line="-3249"/>
        <location line="+2936"/>
        <source>OD</source>
        <translation>OD</translation>
    </message>
    <message>
        <location line="-2916"/>
        <location line="+2942"/>
        <source>OS</source>
        <translation>OS</translation>
    </message>
    <message>
        <location line="-2896"/>
        <location line="+3105"/>
        <location line="+1854"/>
        <source>Name</source>
        <translation>Nombre</translation>
    </message>
    <message>
        <location line="-4823"/>
        <source>AXISR</source>
        <translation>AXISR</translation>
    </message>
    <message>
        <location line="+20"/>
        <location line="+63"/>
        <location line="+2912"/>
        <location line="+26"/>
        <source>AXIS</source>
        <translation>AXIS</translation>
    </message>
    <message>
        <location line="-2958"/>
        <source>AXISL</source>
        <translation>AXISL</translation>
    </message>
    <message>
        <location line="+159"/>
        <source>Wi-Fi</source>
        <translation>Wi‑Fi</translation>
    </message>
    <message>
        <location line="+72"/>
        <source>Factory Settings</source>
        <translation>Ajuste fábrica</translation>
    </message>
    <message>
        <location line="+88"/>
        <source>Screen Timeout</source>
        <translation>Tiempo de espera</translation>
    </message>
    <message>
        <location line="+72"/>
        <source>Referral</source>
        <translation>Derivación</translation>
    </message>
    <message>
        <location line="+72"/>
        <source>Time Zone</source>
        <translation>Zona horaria</translation>
    </message>
    <message>
        <location line="+72"/>
        <source>System Update</source>
        <translation>Actualización</translation>
    </message>
    <message>
        <location line="+72"/>
        <source>Machine ID</source>
        <translation>ID de equipo</translation>
    </message>
    <message>
        <location line="+72"/>
        <source>Region</source>
        <translation>Región</translation>
    </message>
    <message>
        <location line="+75"/>
        <source>Parameter</source>
        <translation>Parámetro</translation>
    </message>
    <message>
        <location line="+53"/>
        <source>Search</source>
        <translation>Buscar</translation>
    </message>
    <message>
        <location line="+215"/>
        <source>Select All</source>
        <translation>Elegir todo</translation>
    </message>
    <message>
        <location line="+106"/>
        <location line="+131"/>
        <source>+</source>
        <translation>+</translation>
    </message>
    <message>
        <location line="-109"/>
        <location line="+131"/>
        <location line="+3452"/>
        <location line="+178"/>
        <location line="+195"/>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <location line="-3936"/>
        <source>Pitch Calibration</source>
        <translation>Inclinación</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Sensor Calibration</source>
        <translation>Calibración del sensor</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Distance Calibration</source>
        <translation>Distancia</translation>
    </message>
    <message>
        <location line="+91"/>
        <source>Enable</source>
        <translation>Activar</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Email Address</source>
        <translation>Correo</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Video Export</source>
        <translation>Exportar vídeo</translation>
    </message>
    <message>
        <location line="+130"/>
        <location line="+379"/>
        <location line="+375"/>
        <location line="+2300"/>
        <location filename="../../mainwindow/maindialog_settings.cpp" line="+110"/>
        <source>Arnold</source>
        <translation>Arnold</translation>
    </message>
    <message>
        <location line="-2972"/>
        <location line="+461"/>
        <location line="+504"/>
        <location filename="../../mainwindow/maindialog_settings.cpp" line="+10"/>
        <source>Arthur2</source>
        <translation>Arthur2</translation>
    </message>
    <message>
        <location line="-883"/>
        <location line="+297"/>
        <location line="+504"/>
        <source>Matta/Silbert</source>
        <translation>Matta/Silbert</translation>
    </message>
    <message>
        <location line="-704"/>
        <source>sensitivity: 98% specificity: 68%</source>
        <translation>sensibilidad: 98% especificidad: 68%</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Indication of source: J AAPOS. 2008; 12:490-492</source>
        <translation>Fuente: J AAPOS. 2008; 12:490-492</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>In regions/countries where these is universal healthcare, you can choose</source>
        <translation>En países con sanidad universal, elige</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>the &quot;Matta/Silbert&quot;. It may be beneficial to optimise sensitivity, so that </source>
        <translation>the &quot;Matta/Silbert&quot;. It may be beneficial to optimise sensitivity, so that</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>more children enter into optometry care and few problems are missed.</source>
        <translation>más niños accedan a optometría y se pasen por alto menos problemas.</translation>
    </message>
    <message>
        <location line="+311"/>
        <source>sensitivity: 73% specificity: 92%</source>
        <translation>sensibilidad: 73% especificidad: 92%</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Indication of source: J AAPOS. 2011; 15:551-555</source>
        <translation>Fuente: J AAPOS. 2011; 15:551-555</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>In regions where resources are scarce, you can choose the &quot;Arthur2&quot;.</source>
        <translation>En regiones con recursos limitados, elige “Arthur2”.</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>It may be more cost effective to target high specificity to minimize</source>
        <translation>Puede ser más rentable priorizar alta especificidad para minimizar</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>false referrals.</source>
        <translation>false referrals.</translation>
    </message>
    <message>
        <location line="+146"/>
        <source>sensitivity: 92% specificity: 90%</source>
        <translation>sensibilidad: 92% especificidad: 90%</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Indication of source: https://doi.org/10.2147/OPTH.S342666</source>
        <translation>Fuente: https://doi.org/10.2147/OPTH.S342666</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Arnold is best at maximizing sensitivity and specificity for the latest AAPOS </source>
        <translation>Arnold is best at maximizing sensitivity and specificity for the latest AAPOS</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>referral criteria.You can choose “Arnold” for routine check.</source>
        <translation>criterios de derivación. Para chequeos rutinarios, elige “Arnold”.</translation>
    </message>
    <message>
        <location line="+269"/>
        <location line="+487"/>
        <location line="+56"/>
        <source>Time</source>
        <translation>Hora</translation>
    </message>
    <message>
        <location line="-361"/>
        <source>Screening
results</source>
        <translation>Resultados
de cribado</translation>
    </message>
    <message>
        <location line="+227"/>
        <source>ChangeTime Zone</source>
        <translation>Cambiar zona horaria</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Select the time zone where the device is located</source>
        <translation>Elige la zona horaria del dispositivo</translation>
    </message>
    <message>
        <location line="+78"/>
        <location line="+73"/>
        <source>Zone</source>
        <translation>Zona</translation>
    </message>
    <message>
        <location line="+113"/>
        <location line="+181"/>
        <source>1 Minute</source>
        <translation>1 min</translation>
    </message>
    <message>
        <location line="-134"/>
        <source>ScreenTimeout</source>
        <translation>Tiempo de espera</translation>
    </message>
    <message>
        <location line="+39"/>
        <source>Auto-Poweroff</source>
        <translation>Apagado automático</translation>
    </message>
    <message>
        <location line="+39"/>
        <source>Auto-Timeout</source>
        <translation>Tiempo de espera auto.</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Choose the auto timeout and auto power off time you desire.</source>
        <translation>Elige tiempo de espera y apagado auto.</translation>
    </message>
    <message>
        <location line="+156"/>
        <source>Select a printer or enter its ID</source>
        <translation>Elija impresora o escriba el ID</translation>
    </message>
    <message>
        <location line="+28"/>
        <location filename="../../mainwindow/maindialog_events.cpp" line="+21"/>
        <source>Select or enter ID</source>
        <translation>Elegir o escribir ID</translation>
    </message>
    <message>
        <location line="+33"/>
        <source>Print Test Page</source>
        <translation>Imprimir Prueba</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>BT Printer</source>
        <translation>Impresora BT</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>Search Printer</source>
        <translation>Buscar impresora</translation>
    </message>
    <message>
        <location line="+97"/>
        <source>Product Model: 7P-Q44</source>
        <translation>Modelo: 7P-Q44</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>V1.0.0</source>
        <translation>V1.0.0</translation>
    </message>
    <message>
        <location line="+144"/>
        <source>America</source>
        <translation>America</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>India</source>
        <translation>India</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>China</source>
        <translation>China</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Select Server</source>
        <translation>Elegir servidor</translation>
    </message>
    <message>
        <location line="+122"/>
        <source>Select Language</source>
        <translation>Elegir idioma</translation>
    </message>
    <message>
        <location line="+101"/>
        <source>Extended Functions</source>
        <translation>Extended Functions</translation>
    </message>
    <message>
        <location line="+72"/>
        <source>Color Vision</source>
        <translation>Color Vision</translation>
    </message>
    <message>
        <location line="+70"/>
        <source>Naked-Eye Acuity</source>
        <translation>Naked-Eye Acuity</translation>
    </message>
    <message>
        <location line="+70"/>
        <source>Contrast Sensitivity</source>
        <translation>Contrast Sensitivity</translation>
    </message>
    <message>
        <location line="+111"/>
        <source>Select Wi-Fi</source>
        <translation>Elegir Wi‑Fi</translation>
    </message>
    <message>
        <location line="+163"/>
        <source>Exp</source>
        <translation>Exp</translation>
    </message>
    <message>
        <location line="+24"/>
        <location line="+47"/>
        <source>--</source>
        <translation>--</translation>
    </message>
    <message>
        <location line="-24"/>
        <source>Gain</source>
        <translation>Gan.</translation>
    </message>
    <message>
        <location line="+47"/>
        <source>Distance</source>
        <translation>Distancia</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Brightness </source>
        <translation>Brillo</translation>
    </message>
    <message>
        <location line="+175"/>
        <source>AUTO OFF</source>
        <translation>MANUAL</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Pitch</source>
        <translation>Inclinación</translation>
    </message>
    <message>
        <location filename="../../mainwindow/settingsnotwritten.cpp" line="+10"/>
        <source>The settings could not be written. The previous settings stay in effect.</source>
        <translation>No se pudo guardar la configuración. La configuración anterior sigue vigente.</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.cpp" line="+317"/>
        <source>Product Model: %1</source>
        <translation>Modelo: %1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Version: %1</source>
        <translation>Versión: %1</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_pages.cpp" line="+11"/>
        <source>User Name cannot be empty!</source>
        <translation>¡Falta el nombre de usuario!</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Network is not ready!</source>
        <translation>¡La red no está lista!</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_events.cpp" line="-8"/>
        <location filename="../../mainwindow/maindialog_pages.cpp" line="+3"/>
        <source>Date is not valid!</source>
        <translation>¡La fecha no es válida!</translation>
    </message>
    <message>
        <location line="+0"/>
        <location line="+37"/>
        <location filename="../../mainwindow/maindialog_pages.cpp" line="+5"/>
        <location filename="../../mainwindow/settingsnotwritten.cpp" line="-1"/>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <location line="-15"/>
        <location filename="../../mainwindow/maindialog_settings.cpp" line="+16"/>
        <source>Please Input Email</source>
        <translation>Introduzca el correo electrónico</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Email is not valid!</source>
        <translation>¡Correo electrónico no válido!</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_status.cpp" line="+97"/>
        <source>Low Battery</source>
        <translation>Batería baja</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>20% battery remaining</source>
        <translation>Queda un 20 % de batería</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Power Off</source>
        <translation>Apagar</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_settings.cpp" line="+38"/>
        <location filename="../../mainwindow/maindialog_status.cpp" line="+0"/>
        <source>Yes</source>
        <translation>Sí</translation>
    </message>
    <message>
        <location line="+0"/>
        <location filename="../../mainwindow/maindialog_status.cpp" line="+0"/>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <location line="-59"/>
        <source>Matta</source>
        <translation>Matta</translation>
    </message>
    <message>
        <location line="+59"/>
        <source>Restore</source>
        <translation>Restaurar</translation>
    </message>
</context>
<context>
    <name>PrinterPage</name>
    <message>
        <location filename="../../mainwindow/printerpage.cpp" line="+147"/>
        <source>Searching…</source>
        <translation>Buscando…</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Search Printer</source>
        <translation>Buscar impresora</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Select a printer or enter its ID</source>
        <translation>Elija impresora o escriba el ID</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>WiFi Printer</source>
        <translation>Impresora WiFi</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>BT Printer</source>
        <translation>Impresora BT</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>Select or enter ID</source>
        <translation>Elegir o escribir ID</translation>
    </message>
    <message>
        <location line="-6"/>
        <source>Version: %1</source>
        <translation>Versión: %1</translation>
    </message>
    <message>
        <location line="-20"/>
        <location line="+51"/>
        <source>Searching for printers…</source>
        <translation>Buscando impresoras…</translation>
    </message>
    <message>
        <location line="+25"/>
        <source>No printer found. Power it on and keep it nearby.</source>
        <translation>No se encontró ninguna impresora. Enciéndala y manténgala cerca.</translation>
    </message>
    <message numerus="yes">
        <location line="+2"/>
        <source>Found %n printer(s)</source>
        <translation>
            <numerusform>Se encontró %n impresora</numerusform>
            <numerusform>Se encontraron %n impresoras</numerusform>
        </translation>
    </message>
    <message>
        <location line="+54"/>
        <location line="+56"/>
        <location line="+23"/>
        <location line="+16"/>
        <location line="+15"/>
        <location line="+7"/>
        <location line="+4"/>
        <location line="+12"/>
        <location line="+4"/>
        <location line="+15"/>
        <location line="+6"/>
        <location line="+6"/>
        <location line="+10"/>
        <location line="+4"/>
        <location line="+4"/>
        <location line="+64"/>
        <location line="+16"/>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <location line="-262"/>
        <location line="+56"/>
        <source>Invalid Bluetooth address</source>
        <translation>Dirección Bluetooth no válida</translation>
    </message>
    <message>
        <location line="-30"/>
        <location line="+78"/>
        <source>Info</source>
        <translation>Información</translation>
    </message>
    <message>
        <location line="-78"/>
        <source>Binding in progress, please wait</source>
        <translation>Vinculación en curso, espere por favor</translation>
    </message>
    <message>
        <location line="+53"/>
        <source>Bluetooth printer binding failed</source>
        <translation>Error al vincular la impresora Bluetooth</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Scan failed, please retry</source>
        <translation>Error al buscar, inténtelo de nuevo</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Scanning, please wait</source>
        <translation>Buscando, espere por favor</translation>
    </message>
    <message>
        <location line="+6"/>
        <location line="+42"/>
        <source>Please select a printer first</source>
        <translation>Seleccione primero una impresora</translation>
    </message>
    <message>
        <location line="-35"/>
        <source>Please select a Bluetooth printer first</source>
        <translation>Seleccione primero una impresora Bluetooth</translation>
    </message>
    <message>
        <location line="+4"/>
        <location line="+37"/>
        <source>Invalid Bluetooth printer address. Please reselect.</source>
        <translation>Dirección de impresora Bluetooth no válida. Vuelva a seleccionarla.</translation>
    </message>
    <message>
        <location line="-25"/>
        <location line="+41"/>
        <source>Please enter WiFi printer device ID</source>
        <translation>Introduzca el ID del dispositivo de la impresora WiFi</translation>
    </message>
    <message>
        <location line="-37"/>
        <location line="+41"/>
        <source>Invalid device ID (6-20 alphanumeric characters)</source>
        <translation>ID de dispositivo no válido (6-20 caracteres alfanuméricos)</translation>
    </message>
    <message>
        <location line="-14"/>
        <location line="+18"/>
        <source>No screening result available for printing</source>
        <translation>No hay ningún resultado de cribado para imprimir</translation>
    </message>
    <message>
        <location line="+40"/>
        <source>Cancel Printing?</source>
        <translation>¿Cancelar impresión?</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Confirm</source>
        <translation>Confirmar</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Continue</source>
        <translation>Continuar</translation>
    </message>
    <message>
        <location line="+40"/>
        <source>Success</source>
        <translation>Éxito</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <location filename="../../mainwindow/historypage.cpp" line="-218"/>
        <source>Search Error</source>
        <translation>Error de búsqueda</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Failed to search records. Please try again.</source>
        <translation>Búsqueda fallida. Reintente.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Failed to search records: %1</source>
        <translation>Búsqueda fallida: %1</translation>
    </message>
    <message>
        <location line="+90"/>
        <source>Success</source>
        <translation>Éxito</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Deleted %1 record(s) successfully</source>
        <translation>%1 registro(s) borrado(s)</translation>
    </message>
    <message>
        <location line="+11"/>
        <location line="+147"/>
        <location line="+7"/>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <location line="-154"/>
        <source>Failed to delete records</source>
        <translation>No se pudo borrar</translation>
    </message>
    <message>
        <location line="+147"/>
        <source>No test records found for this user</source>
        <translation>Sin resultados para este usuario</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Failed to load user records. Please try again.</source>
        <translation>Carga fallida. Reintente.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Failed to load user records: %1</source>
        <translation>Carga fallida: %1</translation>
    </message>
</context>
<context>
    <name>ScreeningPage</name>
    <message>
        <location filename="../../mainwindow/screeningpage.cpp" line="+208"/>
        <source>Camera Error</source>
        <translation>Error de cámara</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Failed to initialize camera system</source>
        <translation>Error al inicializar el sistema de cámara</translation>
    </message>
    <message>
        <location line="+84"/>
        <source>Preview Error</source>
        <translation>Error de vista previa</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Failed to start camera preview</source>
        <translation>Error al iniciar vista previa de cámara</translation>
    </message>
    <message>
        <location line="+320"/>
        <location line="+530"/>
        <source>Upload Failed</source>
        <translation>Carga fallida</translation>
    </message>
    <message>
        <location line="-530"/>
        <location line="+530"/>
        <source>WiFi disconnected</source>
        <translation>WiFi desconectado</translation>
    </message>
    <message>
        <location line="-513"/>
        <source>Recording Error</source>
        <translation>Error de grabación</translation>
    </message>
    <message>
        <location line="+171"/>
        <source>AUTO ON</source>
        <translation>AUTO</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>AUTO OFF</source>
        <translation>MANUAL</translation>
    </message>
    <message>
        <location line="+286"/>
        <location line="+32"/>
        <source>Cancel Upload?</source>
        <translation>¿Cancelar carga?</translation>
    </message>
    <message>
        <location line="-32"/>
        <source>Upload in progress</source>
        <translation>Carga en curso</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <location line="+0"/>
        <location line="+32"/>
        <source>Continue</source>
        <translation>Continuar</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Confirm</source>
        <translation>Confirmar</translation>
    </message>
    <message>
        <location line="+41"/>
        <source>Error</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>TimeDlg</name>
    <message>
        <location filename="../../mainwindow/settingstables.cpp" line="+63"/>
        <source>Unknown</source>
        <translation>Desconocido</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>1 Minute</source>
        <translation>1 minuto</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>5 Minutes</source>
        <translation>5 minutos</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>10 Minutes</source>
        <translation>10 minutos</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>30 Minutes</source>
        <translation>30 minutos</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>1 Hour</source>
        <translation>1 hora</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Never</source>
        <translation>Nunca</translation>
    </message>
</context>
<context>
    <name>WifiPage</name>
    <message>
        <location filename="../../mainwindow/wifipage.cpp" line="+252"/>
        <source>Connect to the unsafe network?</source>
        <translation>¿Conectar a la red no segura?</translation>
    </message>
    <message>
        <location line="+0"/>
        <location line="+10"/>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <location line="-10"/>
        <location line="+10"/>
        <source>Connect</source>
        <translation>Conectar</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Connect to Network</source>
        <translation>Conectar a la red</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Delete</source>
        <translation>Eliminar</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>Delete Failed!</source>
        <translation>¡Error al eliminar!</translation>
    </message>
    <message>
        <location line="+52"/>
        <source>Wrong Password!</source>
        <translation>¡Contraseña incorrecta!</translation>
    </message>
    <message>
        <location line="+0"/>
        <location line="+19"/>
        <source>Connect Failed!</source>
        <translation>¡Error de conexión!</translation>
    </message>
</context>
<context>
    <name>ZoneDlg</name>
    <message>
        <location filename="../../mainwindow/settingstables.cpp" line="-64"/>
        <source>UTC-11: Midway Islands Time</source>
        <translation>UTC-11: Hora de las Islas Midway</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC-10: Hawaii Standard Time</source>
        <translation>UTC-10: Hora estándar de Hawái</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC-09: Alaska Standard Time</source>
        <translation>UTC-09: Hora estándar de Alaska</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC-08: Pacific Standard Time</source>
        <translation>UTC-08: Hora estándar del Pacífico</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC-07: Mountain Standard Time</source>
        <translation>UTC-07: Hora estándar de la Montaña</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC-06: Central Standard Time</source>
        <translation>UTC-06: Hora estándar del Centro</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC-05: Eastern Standard Time</source>
        <translation>UTC-05: Hora estándar del Este</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC-04: Virgin Islands Time</source>
        <translation>UTC-04: Hora de las Islas Vírgenes</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC-03: Brazil Eastern Time</source>
        <translation>UTC-03: Hora del este de Brasil</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC-02: Noronha Standard Time</source>
        <translation>UTC-02: Hora estándar de Noronha</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC-01: Central African Time</source>
        <translation>UTC-01: Hora de África Central</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC+00: Universal Coordinated Time</source>
        <translation>UTC+00: Tiempo universal coordinado</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC+01: European Central Time</source>
        <translation>UTC+01: Hora de Europa Central</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC+02: Eastern European Time</source>
        <translation>UTC+02: Hora de Europa del Este</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC+03: Eastern African Time</source>
        <translation>UTC+03: Hora de África Oriental</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC+04: Near East Time</source>
        <translation>UTC+04: Hora de Oriente Próximo</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC+05: Pakistan Lahore Time</source>
        <translation>UTC+05: Hora de Lahore (Pakistán)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC+5.5: Indian Standard Time</source>
        <translation>UTC+5.5: Hora estándar de la India</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC+06: Bangladesh Standard Time</source>
        <translation>UTC+06: Hora estándar de Bangladés</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC+07: Vietnam Standard Time</source>
        <translation>UTC+07: Hora estándar de Vietnam</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC+08: China Standard Time</source>
        <translation>UTC+08: Hora estándar de China</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC+09: Japan Standard Time</source>
        <translation>UTC+09: Hora estándar de Japón</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC+10: Australia Eastern Time</source>
        <translation>UTC+10: Hora del este de Australia</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC+11: Solomon Standard Time</source>
        <translation>UTC+11: Hora de las Islas Salomón</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UTC+12: New Zealand Standard Time</source>
        <translation>UTC+12: Hora de Nueva Zelanda</translation>
    </message>
</context>
</TS>

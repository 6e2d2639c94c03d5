<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>MainDialog</name>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="14"/>
        <source>Dialog</source>
        <translation>Diálogo</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="46"/>
        <source>v0.0.4</source>
        <translation>v0.0.4</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="331"/>
        <location filename="../../mainwindow/maindialog_pages.cpp" line="31"/>
        <location filename="../../mainwindow/maindialog_pages.cpp" line="93"/>
        <location filename="../../mainwindow/maindialog_events.cpp" line="149"/>
        <source>Please enter your name</source>
        <translation>Escribe tu nombre</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="440"/>
        <source>Female</source>
        <translation>Femenino</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="460"/>
        <source>Male</source>
        <translation>Masculino</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="532"/>
        <location filename="../../mainwindow/maindialog_pages.cpp" line="94"/>
        <location filename="../../mainwindow/maindialog_events.cpp" line="164"/>
        <source>Year-Month-Date</source>
        <translation>Año-Mes-Día</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="556"/>
        <location filename="../../mainwindow/maindialog.ui" line="574"/>
        <location filename="../../mainwindow/maindialog.ui" line="2328"/>
        <location filename="../../mainwindow/maindialog.ui" line="2459"/>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="591"/>
        <source>Birthday</source>
        <translation>Nacimiento</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="618"/>
        <source>Refer</source>
        <translation>Derivar</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="660"/>
        <location filename="../../mainwindow/maindialog.ui" line="720"/>
        <source>SPHR</source>
        <translation>SPHR</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="680"/>
        <location filename="../../mainwindow/maindialog.ui" line="740"/>
        <location filename="../../mainwindow/maindialog.ui" line="3946"/>
        <location filename="../../mainwindow/maindialog.ui" line="3998"/>
        <source>SPH</source>
        <translation>SPH</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="780"/>
        <source>CYLR</source>
        <translation>CYLR</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="800"/>
        <location filename="../../mainwindow/maindialog.ui" line="860"/>
        <location filename="../../mainwindow/maindialog.ui" line="3972"/>
        <location filename="../../mainwindow/maindialog.ui" line="4024"/>
        <source>CYL</source>
        <translation>CYL</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="840"/>
        <source>CYLL</source>
        <translation>CYLL</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="878"/>
        <source>Pass</source>
        <translation>Aprobado</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="898"/>
        <source>IPD</source>
        <translation>IPD</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="918"/>
        <source>mm</source>
        <translation>mm</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="938"/>
        <location filename="../../mainwindow/maindialog.ui" line="4207"/>
        <source>PD</source>
        <translation>PD</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="958"/>
        <location filename="../../mainwindow/maindialog.ui" line="3894"/>
        <source>OD</source>
        <translation>OD</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="978"/>
        <location filename="../../mainwindow/maindialog.ui" line="3920"/>
        <source>OS</source>
        <translation>OS</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="1024"/>
        <location filename="../../mainwindow/maindialog.ui" line="4129"/>
        <location filename="../../mainwindow/maindialog.ui" line="5980"/>
        <source>Name</source>
        <translation>Nombre</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="1160"/>
        <source>AXISR</source>
        <translation>AXISR</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="1180"/>
        <location filename="../../mainwindow/maindialog.ui" line="1243"/>
        <location filename="../../mainwindow/maindialog.ui" line="4155"/>
        <location filename="../../mainwindow/maindialog.ui" line="4181"/>
        <source>AXIS</source>
        <translation>AXIS</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="1223"/>
        <source>AXISL</source>
        <translation>AXISL</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="1382"/>
        <source>Wi-Fi</source>
        <translation>Wi‑Fi</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="1454"/>
        <source>Factory Settings</source>
        <translation>Ajuste fábrica</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="1542"/>
        <source>Screen Timeout</source>
        <translation>Tiempo de espera</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="1614"/>
        <source>Referral</source>
        <translation>Derivación</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="1686"/>
        <source>Time Zone</source>
        <translation>Zona horaria</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="1758"/>
        <source>System Update</source>
        <translation>Actualización</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="1830"/>
        <source>Machine ID</source>
        <translation>ID de equipo</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="1902"/>
        <source>Region</source>
        <translation>Región</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="1977"/>
        <source>Parameter</source>
        <translation>Parámetro</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="2030"/>
        <source>Search</source>
        <translation>Buscar</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="2245"/>
        <source>Select All</source>
        <translation>Elegir todo</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="2351"/>
        <location filename="../../mainwindow/maindialog.ui" line="2482"/>
        <source>+</source>
        <translation>+</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="2373"/>
        <location filename="../../mainwindow/maindialog.ui" line="2504"/>
        <location filename="../../mainwindow/maindialog.ui" line="5953"/>
        <location filename="../../mainwindow/maindialog.ui" line="6131"/>
        <location filename="../../mainwindow/maindialog.ui" line="6326"/>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="2393"/>
        <source>Pitch Calibration</source>
        <translation>Inclinación</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="2413"/>
        <source>Sensor Calibration</source>
        <translation>Calibración del sensor</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="2433"/>
        <source>Distance Calibration</source>
        <translation>Distancia</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="2524"/>
        <source>Enable</source>
        <translation>Activar</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="2544"/>
        <source>Email Address</source>
        <translation>Correo</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="2564"/>
        <source>Video Export</source>
        <translation>Exportar vídeo</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="2694"/>
        <location filename="../../mainwindow/maindialog.ui" line="3073"/>
        <location filename="../../mainwindow/maindialog.ui" line="3448"/>
        <location filename="../../mainwindow/maindialog.ui" line="5745"/>
        <location filename="../../mainwindow/maindialog_settings.cpp" line="265"/>
        <source>Arnold</source>
        <translation>Arnold</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="2776"/>
        <location filename="../../mainwindow/maindialog.ui" line="3237"/>
        <location filename="../../mainwindow/maindialog.ui" line="3741"/>
        <location filename="../../mainwindow/maindialog_settings.cpp" line="275"/>
        <source>Arthur2</source>
        <translation>Arthur2</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="2858"/>
        <location filename="../../mainwindow/maindialog.ui" line="3155"/>
        <location filename="../../mainwindow/maindialog.ui" line="3659"/>
        <source>Matta/Silbert</source>
        <translation>Matta/Silbert</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="2955"/>
        <source>sensitivity: 98% specificity: 68%</source>
        <translation>sensibilidad: 98% especificidad: 68%</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="2972"/>
        <source>Indication of source: J AAPOS. 2008; 12:490-492</source>
        <translation>Fuente: J AAPOS. 2008; 12:490-492</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="2989"/>
        <source>In regions/countries where these is universal healthcare, you can choose</source>
        <translation>En países con sanidad universal, elige</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="3006"/>
        <source>the &quot;Matta/Silbert&quot;. It may be beneficial to optimise sensitivity, so that </source>
        <translation>the &quot;Matta/Silbert&quot;. It may be beneficial to optimise sensitivity, so that</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="3023"/>
        <source>more children enter into optometry care and few problems are missed.</source>
        <translation>más niños accedan a optometría y se pasen por alto menos problemas.</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="3334"/>
        <source>sensitivity: 73% specificity: 92%</source>
        <translation>sensibilidad: 73% especificidad: 92%</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="3351"/>
        <source>Indication of source: J AAPOS. 2011; 15:551-555</source>
        <translation>Fuente: J AAPOS. 2011; 15:551-555</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="3368"/>
        <source>In regions where resources are scarce, you can choose the &quot;Arthur2&quot;.</source>
        <translation>En regiones con recursos limitados, elige “Arthur2”.</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="3385"/>
        <source>It may be more cost effective to target high specificity to minimize</source>
        <translation>Puede ser más rentable priorizar alta especificidad para minimizar</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="3402"/>
        <source>false referrals.</source>
        <translation>false referrals.</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="3548"/>
        <source>sensitivity: 92% specificity: 90%</source>
        <translation>sensibilidad: 92% especificidad: 90%</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="3565"/>
        <source>Indication of source: https://doi.org/10.2147/OPTH.S342666</source>
        <translation>Fuente: https://doi.org/10.2147/OPTH.S342666</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="3582"/>
        <source>Arnold is best at maximizing sensitivity and specificity for the latest AAPOS </source>
        <translation>Arnold is best at maximizing sensitivity and specificity for the latest AAPOS</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="3599"/>
        <source>referral criteria.You can choose “Arnold” for routine check.</source>
        <translation>criterios de derivación. Para chequeos rutinarios, elige “Arnold”.</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="3868"/>
        <location filename="../../mainwindow/maindialog.ui" line="4355"/>
        <location filename="../../mainwindow/maindialog.ui" line="4411"/>
        <source>Time</source>
        <translation>Hora</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="4050"/>
        <source>Screening
results</source>
        <translation>Resultados
de cribado</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="4277"/>
        <source>ChangeTime Zone</source>
        <translation>Cambiar zona horaria</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="4297"/>
        <source>Select the time zone where the device is located</source>
        <translation>Elige la zona horaria del dispositivo</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="4375"/>
        <location filename="../../mainwindow/maindialog.ui" line="4448"/>
        <source>Zone</source>
        <translation>Zona</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="4561"/>
        <location filename="../../mainwindow/maindialog.ui" line="4742"/>
        <source>1 Minute</source>
        <translation>1 min</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="4608"/>
        <source>ScreenTimeout</source>
        <translation>Tiempo de espera</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="4647"/>
        <source>Auto-Poweroff</source>
        <translation>Apagado automático</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="4686"/>
        <source>Auto-Timeout</source>
        <translation>Tiempo de espera auto.</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="4706"/>
        <source>Choose the auto timeout and auto power off time you desire.</source>
        <translation>Elige tiempo de espera y apagado auto.</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="4862"/>
        <source>Select a printer or enter its ID</source>
        <translation>Elija impresora o escriba el ID</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="4887"/>
        <location filename="../../mainwindow/maindialog_events.cpp" line="186"/>
        <source>Select or enter ID</source>
        <translation>Elegir o escribir ID</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="4920"/>
        <source>Print Test Page</source>
        <translation>Imprimir Prueba</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="4944"/>
        <source>BT Printer</source>
        <translation>Impresora BT</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="4965"/>
        <source>Search Printer</source>
        <translation>Buscar impresora</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="5062"/>
        <source>Product Model: 7P-Q44</source>
        <translation>Modelo: 7P-Q44</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="5083"/>
        <source>V1.0.0</source>
        <translation>V1.0.0</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="5227"/>
        <source>America</source>
        <translation>America</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="5249"/>
        <source>India</source>
        <translation>India</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="5271"/>
        <source>China</source>
        <translation>China</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="5288"/>
        <source>Select Server</source>
        <translation>Elegir servidor</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="5410"/>
        <source>Select Language</source>
        <translation>Elegir idioma</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="5511"/>
        <source>Extended Functions</source>
        <translation>Extended Functions</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="5583"/>
        <source>Color Vision</source>
        <translation>Color Vision</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="5653"/>
        <source>Naked-Eye Acuity</source>
        <translation>Naked-Eye Acuity</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="5723"/>
        <source>Contrast Sensitivity</source>
        <translation>Contrast Sensitivity</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="5834"/>
        <source>Select Wi-Fi</source>
        <translation>Elegir Wi‑Fi</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="5997"/>
        <source>Exp</source>
        <translation>Exp</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="6021"/>
        <location filename="../../mainwindow/maindialog.ui" line="6068"/>
        <source>--</source>
        <translation>--</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="6044"/>
        <source>Gain</source>
        <translation>Gan.</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="6091"/>
        <source>Distance</source>
        <translation>Distancia</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="6111"/>
        <source>Brightness </source>
        <translation>Brillo</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="6286"/>
        <source>AUTO OFF</source>
        <translation>MANUAL</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_sensors.cpp" line="180"/>
        <source>AUTO ON</source>
        <translation>AUTO</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.ui" line="6303"/>
        <source>Pitch</source>
        <translation>Inclinación</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.cpp" line="218"/>
        <source>Product Model: %1</source>
        <translation>Modelo: %1</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog.cpp" line="220"/>
        <source>Version: %1</source>
        <translation>Versión: %1</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_pages.cpp" line="105"/>
        <source>User Name cannot be empty!</source>
        <translation>¡Falta el nombre de usuario!</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_pages.cpp" line="108"/>
        <source>Network is not ready!</source>
        <translation>¡La red no está lista!</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_pages.cpp" line="111"/>
        <location filename="../../mainwindow/maindialog_events.cpp" line="178"/>
        <source>Date is not valid!</source>
        <translation>¡La fecha no es válida!</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_pages.cpp" line="116"/>
        <location filename="../../mainwindow/maindialog_events.cpp" line="178"/>
        <location filename="../../mainwindow/maindialog_events.cpp" line="223"/>
        <location filename="../../mainwindow/maindialog_history.cpp" line="317"/>
        <location filename="../../mainwindow/maindialog_history.cpp" line="323"/>
        <location filename="../../mainwindow/maindialog_history.cpp" line="328"/>
        <location filename="../../mainwindow/maindialog_history.cpp" line="333"/>
        <location filename="../../mainwindow/maindialog_history.cpp" line="395"/>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_events.cpp" line="143"/>
        <location filename="../../mainwindow/maindialog_status.cpp" line="102"/>
        <location filename="../../mainwindow/maindialog_history.cpp" line="241"/>
        <location filename="../../mainwindow/maindialog_history.cpp" line="306"/>
        <location filename="../../mainwindow/maindialog_history.cpp" line="310"/>
        <location filename="../../mainwindow/maindialog_history.cpp" line="317"/>
        <location filename="../../mainwindow/maindialog_history.cpp" line="323"/>
        <location filename="../../mainwindow/maindialog_history.cpp" line="328"/>
        <location filename="../../mainwindow/maindialog_history.cpp" line="333"/>
        <location filename="../../mainwindow/maindialog_history.cpp" line="395"/>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_events.cpp" line="213"/>
        <location filename="../../mainwindow/maindialog_settings.cpp" line="289"/>
        <source>Please Input Email</source>
        <translation>Introduzca el correo electrónico</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_events.cpp" line="223"/>
        <source>Email is not valid!</source>
        <translation>¡Correo electrónico no válido!</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_status.cpp" line="102"/>
        <source>Low Battery</source>
        <translation>Batería baja</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_status.cpp" line="102"/>
        <source>20% battery remaining</source>
        <translation>Queda un 20 % de batería</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_status.cpp" line="117"/>
        <source>Power Off</source>
        <translation>Apagar</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_status.cpp" line="117"/>
        <location filename="../../mainwindow/maindialog_history.cpp" line="251"/>
        <location filename="../../mainwindow/maindialog_settings.cpp" line="321"/>
        <source>Yes</source>
        <translation>Sí</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_status.cpp" line="117"/>
        <location filename="../../mainwindow/maindialog_history.cpp" line="251"/>
        <location filename="../../mainwindow/maindialog_settings.cpp" line="321"/>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_history.cpp" line="154"/>
        <source>Searching...</source>
        <translation>Buscando...</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_history.cpp" line="241"/>
        <location filename="../../mainwindow/maindialog_history.cpp" line="306"/>
        <source>No Record Selected</source>
        <translation>Ningún registro elegido</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_history.cpp" line="250"/>
        <source>Delete Records</source>
        <translation>Borrar registros</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_history.cpp" line="250"/>
        <source>Delete %1 user(s) and all records?</source>
        <translation>¿Borrar %1 usuario(s) y sus registros?</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_history.cpp" line="310"/>
        <source>Please select ONE record</source>
        <translation>Elija UN solo registro</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_history.cpp" line="317"/>
        <source>Invalid record selection</source>
        <translation>Selección no válida</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_history.cpp" line="323"/>
        <source>Selected record is invalid</source>
        <translation>Registro no válido</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_history.cpp" line="328"/>
        <source>User name is empty</source>
        <translation>Nombre vacío</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_history.cpp" line="333"/>
        <source>Birth date is empty</source>
        <translation>Fecha de nacimiento vacía</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_history.cpp" line="395"/>
        <source>Cannot open invalid record</source>
        <translation>No se puede abrir el registro</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_settings.cpp" line="270"/>
        <source>Matta</source>
        <translation>Matta</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_settings.cpp" line="321"/>
        <source>Restore</source>
        <translation>Restaurar</translation>
    </message>
    <message>
        <source>Cancel Upload?</source>
        <translation>¿Cancelar carga?</translation>
    </message>
    <message>
        <source>Cancel Printing?</source>
        <translation>¿Cancelar impresión?</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Confirmar</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Continuar</translation>
    </message>
    <message>
        <source>Upload Failed</source>
        <translation>Carga fallida</translation>
    </message>
    <message>
        <source>WiFi disconnected</source>
        <translation>WiFi desconectado</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <location filename="../../mainwindow/maindialog_history.cpp" line="185"/>
        <source>Search Error</source>
        <translation>Error de búsqueda</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_history.cpp" line="186"/>
        <source>Failed to search records. Please try again.</source>
        <translation>Búsqueda fallida. Reintente.</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_history.cpp" line="187"/>
        <source>Failed to search records: %1</source>
        <translation>Búsqueda fallida: %1</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_history.cpp" line="188"/>
        <location filename="../../mainwindow/maindialog_history.cpp" line="283"/>
        <location filename="../../mainwindow/maindialog_history.cpp" line="294"/>
        <location filename="../../mainwindow/maindialog_history.cpp" line="425"/>
        <location filename="../../mainwindow/maindialog_history.cpp" line="436"/>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_history.cpp" line="282"/>
        <source>Success</source>
        <translation>Éxito</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_history.cpp" line="282"/>
        <source>Deleted %1 record(s) successfully</source>
        <translation>%1 registro(s) borrado(s)</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_history.cpp" line="294"/>
        <location filename="../../mainwindow/maindialog_history.cpp" line="424"/>
        <location filename="../../mainwindow/maindialog_history.cpp" line="432"/>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_history.cpp" line="294"/>
        <source>Failed to delete records</source>
        <translation>No se pudo borrar</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_history.cpp" line="424"/>
        <source>No test records found for this user</source>
        <translation>Sin resultados para este usuario</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_history.cpp" line="434"/>
        <source>Failed to load user records. Please try again.</source>
        <translation>Carga fallida. Reintente.</translation>
    </message>
    <message>
        <location filename="../../mainwindow/maindialog_history.cpp" line="435"/>
        <source>Failed to load user records: %1</source>
        <translation>Carga fallida: %1</translation>
    </message>
</context>
<context>
    <name>WifiPage</name>
    <message>
        <source>Connect to the unsafe network?</source>
        <translation>¿Conectar a la red no segura?</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Conectar</translation>
    </message>
    <message>
        <source>Connect to Network</source>
        <translation>Conectar a la red</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Eliminar</translation>
    </message>
    <message>
        <source>Delete Failed!</source>
        <translation>¡Error al eliminar!</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Wrong Password!</source>
        <translation>¡Contraseña incorrecta!</translation>
    </message>
    <message>
        <source>Connect Failed!</source>
        <translation>¡Error de conexión!</translation>
    </message>
</context>
</TS>

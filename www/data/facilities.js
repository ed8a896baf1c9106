// Facilities table: the big emitters and listeners of the Earth, gathered by hand
// from public records. Data only: this file assigns VT_FAC_KINDS and VT_FACILITIES
// and nothing else.
//
// For maintainers:
// - One row per facility, eight fields: name, lat, lon, kind, status, band / frequency,
//   note, English Wikipedia article (underscores for spaces).
// - Positions are approximate, to about a kilometre (at most four decimals).
// - Status is "active", "gone" (no longer exists or no longer works) or "partly" (partly in use).
// - Add a facility by copying a row; its kind must be one of the keys of VT_FAC_KINDS.
// - Row order is the drawing order of the markers: keep rows grouped as they are.

var VT_FAC_KINDS = {
  radar: { label: 'Large radar', color: '#ff5a5f' },
  oth: { label: 'Over-the-horizon radar', color: '#ff8c42' },
  heater: { label: 'Ionospheric heater / research radar', color: '#c77dff' },
  telescope: { label: 'Radio telescope', color: '#4cc9f0' },
  vlf: { label: 'VLF / ELF transmitter', color: '#f9c74f' },
  time: { label: 'Time signal station', color: '#90be6d' },
  broadcast: { label: 'Giant broadcast transmitter', color: '#f8961e' },
  schumann: { label: 'Schumann / magnetic observatory', color: '#43aa8b' }
};

var VT_FACILITIES = [
  // Ionospheric heaters and research radars (with the Arecibo telescope, once also a heater)
  ['HAARP (High-frequency Active Auroral Research Program)', 62.3929, -145.1503, 'heater', 'active', 'HF 2.7–10 MHz, 3.6 MW', 'Ionospheric research array of 180 antennas near Gakona, Alaska; run by the University of Alaska Fairbanks.', 'High-frequency_Active_Auroral_Research_Program'],
  ['EISCAT Tromsø (radars and heater)', 69.5864, 19.2272, 'heater', 'active', 'UHF 930 MHz, VHF 224 MHz; heater HF 3.85–8 MHz', 'Incoherent scatter radars and an ionospheric heater at Ramfjordmoen near Tromsø, Norway.', 'EISCAT'],
  ['EISCAT Svalbard Radar', 78.153, 16.029, 'heater', 'active', 'UHF 500 MHz', 'Two dishes near Longyearbyen that watch the polar cap ionosphere.', 'EISCAT'],
  ['EISCAT_3D Skibotn', 69.3483, 20.363, 'heater', 'active', 'VHF 233 MHz', 'Core phased-array site of the new multistatic EISCAT_3D radar in northern Norway.', 'EISCAT'],
  ['Sura Ionospheric Heating Facility', 56.1367, 46.1, 'heater', 'active', 'HF 4.5–9.3 MHz, 190 MW ERP', 'Russian heater near Vasilsursk on the Volga, east of Nizhny Novgorod.', 'Sura_Ionospheric_Heating_Facility'],
  ['Arecibo Observatory (collapsed 2020)', 18.3464, -66.7528, 'telescope', 'gone', 'Radar 2380 MHz and 430 MHz; heater', 'The 305 m dish collapsed on 1 December 2020 and was not rebuilt.', 'Arecibo_Telescope'],
  ['Jicamarca Radio Observatory', -11.9517, -76.8744, 'heater', 'active', 'VHF 49.9 MHz', 'Equatorial incoherent scatter radar in the hills east of Lima, Peru.', 'Jicamarca_Radio_Observatory'],
  ['Millstone Hill / Haystack Observatory', 42.6195, -71.491, 'heater', 'active', 'UHF 440 MHz', 'MIT incoherent scatter radar at Westford, Massachusetts.', 'Haystack_Observatory'],
  ['Poker Flat Incoherent Scatter Radar (PFISR)', 65.1298, -147.471, 'heater', 'active', 'UHF 449 MHz', 'Phased-array radar at the Poker Flat rocket range north of Fairbanks, Alaska.', 'Poker_Flat_Research_Range'],
  ['Resolute Bay ISR (RISR)', 74.7297, -94.9059, 'heater', 'active', 'UHF 443 MHz', 'Phased-array radars in Nunavut, Canada, looking into the polar cap.', 'Advanced_Modular_Incoherent_Scatter_Radar'],
  ['Sondrestrom Radar (closed)', 66.987, -50.945, 'heater', 'gone', 'UHF 1290 MHz', 'Incoherent scatter radar at Kangerlussuaq, Greenland; shut down in 2018.', 'Sondrestrom_Upper_Atmospheric_Research_Facility'],
  ['MU Radar (Shigaraki)', 34.8544, 136.1055, 'heater', 'active', 'VHF 46.5 MHz', 'Middle and upper atmosphere radar of Kyoto University in Shiga, Japan.', 'MU_radar'],

  // Over-the-horizon radars
  ['Duga-1 "Russian Woodpecker" (Chernobyl-2)', 51.3053, 30.0658, 'oth', 'gone', 'HF 7–19 MHz', 'Soviet over-the-horizon radar whose tapping was heard on shortwave worldwide; switched off in 1989.', 'Duga_radar'],
  ['Duga-3 Komsomolsk-on-Amur', 50.892, 136.839, 'oth', 'gone', 'HF 7–19 MHz', 'Eastern twin of the Chernobyl Duga; dismantled.', 'Duga_radar'],
  ['JORN Longreach (Queensland)', -23.6581, 144.1456, 'oth', 'active', 'HF 5–32 MHz', 'Jindalee Operational Radar Network site watching Australia’s northern approaches.', 'Jindalee_Operational_Radar_Network'],
  ['JORN Laverton (Western Australia)', -28.3263, 122.0054, 'oth', 'active', 'HF 5–32 MHz', 'Western radar of the Jindalee network, covering the Indian Ocean approaches.', 'Jindalee_Operational_Radar_Network'],
  ['Jindalee Facility Alice Springs (Harts Range)', -22.9675, 134.4482, 'oth', 'active', 'HF 5–32 MHz', 'The original Jindalee radar, now part of the network; transmitter at Harts Range.', 'Jindalee_Operational_Radar_Network'],
  ['ROTHR Chesapeake (Virginia)', 36.563, -76.296, 'oth', 'active', 'HF 5–28 MHz', 'Receiver of the US Navy’s Relocatable Over-the-Horizon Radar covering the Caribbean.', 'Relocatable_Over-the-Horizon_Radar'],
  ['ROTHR New Kent (Virginia)', 37.515, -76.955, 'oth', 'active', 'HF 5–28 MHz', 'Transmitter of the Virginia ROTHR system.', 'Relocatable_Over-the-Horizon_Radar'],
  ['ROTHR Texas (Kingsville area)', 27.43, -97.85, 'oth', 'active', 'HF 5–28 MHz', 'Texas ROTHR system that watches Central America for drug flights.', 'Relocatable_Over-the-Horizon_Radar'],
  ['Container OTH radar (Kovylkino)', 54.0328, 43.9124, 'oth', 'active', 'HF 3–30 MHz', 'Receiving site of the Russian 29B6 Container radar in Mordovia.', 'Container_(radar)'],

  // Large radars
  ['Cobra Dane (Shemya Island)', 52.7373, 174.0914, 'radar', 'active', 'L-band 1215–1250 MHz', 'Phased-array radar at the end of the Aleutians watching missile tests and satellites.', 'Cobra_Dane'],
  ['PAVE PAWS Beale AFB', 39.1361, -121.3513, 'radar', 'active', 'UHF 420–450 MHz', 'Early warning radar in northern California.', 'PAVE_PAWS'],
  ['PAVE PAWS Cape Cod', 41.7524, -70.5385, 'radar', 'active', 'UHF 420–450 MHz', 'Early warning radar on Cape Cod, Massachusetts.', 'PAVE_PAWS'],
  ['Long Range Discrimination Radar (Clear SFS)', 64.2896, -149.1875, 'radar', 'active', 'S-band', 'Missile-defence radar at Clear Space Force Station, Alaska.', 'Long_Range_Discrimination_Radar'],
  ['Pituffik (Thule) Upgraded Early Warning Radar', 76.5703, -68.299, 'radar', 'active', 'UHF 420–450 MHz', 'Early warning radar in north-west Greenland.', 'Pituffik_Space_Base'],
  ['RAF Fylingdales', 54.359, -0.67, 'radar', 'active', 'UHF 420–450 MHz', 'Three-faced early warning radar on the North York Moors.', 'RAF_Fylingdales'],
  ['Sea-Based X-Band Radar (home port, Pearl Harbor)', 21.364, -157.958, 'radar', 'active', 'X-band', 'Floating radar; often at sea, shown at its home port.', 'Sea-based_X-band_Radar'],
  ['Reagan Test Site radars (Kwajalein)', 9.3989, 167.475, 'radar', 'active', 'VHF/UHF to Ka-band (ALTAIR, TRADEX, ALCOR, MMW)', 'Missile range tracking radars on Roi-Namur in the Marshall Islands.', 'Reagan_Test_Site'],
  ['Space Fence (Kwajalein)', 8.723, 167.719, 'radar', 'active', 'S-band', 'Space surveillance radar tracking small debris in orbit.', 'Space_Fence'],
  ['Haystack Ultrawideband Satellite Imaging Radar', 42.6233, -71.4882, 'radar', 'active', 'X-band 10 GHz and W-band 96 GHz', 'Radar that images satellites from the Haystack dome in Westford, Massachusetts.', 'Haystack_Observatory'],
  ['Voronezh radar, Lekhtusi', 60.2754, 30.5461, 'radar', 'active', 'VHF (Voronezh-M)', 'Russian early warning radar near Saint Petersburg.', 'Voronezh_radar'],
  ['Voronezh radar, Armavir', 44.9252, 40.9838, 'radar', 'active', 'UHF (Voronezh-DM)', 'Russian early warning radar in Krasnodar Krai.', 'Voronezh_radar'],
  ['Voronezh radar, Pionersky (Kaliningrad)', 54.8574, 20.1829, 'radar', 'active', 'UHF (Voronezh-DM)', 'Russian early warning radar on the Baltic coast.', 'Voronezh_radar'],
  ['Voronezh radar, Mishelevka', 52.8756, 103.2722, 'radar', 'active', 'VHF (Voronezh-M)', 'Russian early warning radar near Irkutsk.', 'Voronezh_radar'],
  ['Don-2N radar (Sofrino)', 56.1733, 37.7692, 'radar', 'active', 'S-band', 'Pyramid-shaped battle management radar of the Moscow missile defence.', 'Don-2N_radar'],
  ['Daryal radar, Pechora', 65.21, 57.295, 'radar', 'active', 'VHF 150–200 MHz', 'Soviet-built bistatic early warning radar in the Komi Republic.', 'Daryal_radar'],
  ['Gabala Radar Station (closed)', 40.8677, 47.7958, 'radar', 'gone', 'VHF 150–200 MHz', 'Daryal radar in Azerbaijan; closed in 2012.', 'Qabala_Radar_Station'],
  ['Dnestr / Hen House radars, Sary Shagan', 46.611, 74.530, 'radar', 'partly', 'VHF', 'Soviet radar test range in Kazakhstan.', 'Sary_Shagan'],
  ['Globus II / III radar (Vardø)', 70.3672, 31.1275, 'radar', 'active', 'X-band and S-band', 'Tracking radars in the far north-east of Norway.', 'Globus_II'],
  ['GRAVES space surveillance radar (transmitter)', 47.348, 5.5151, 'radar', 'active', 'VHF 143.05 MHz', 'French continuous-wave radar; amateurs listen to its echoes off meteors and satellites.', 'GRAVES_(system)'],
  ['Kaena Point Satellite Tracking Station', 21.562, -158.242, 'radar', 'active', 'L-band and S-band', 'Satellite tracking radar and antennas on the western tip of Oʻahu.', 'Kaena_Point_Satellite_Tracking_Station'],
  ['TIRA (Tracking and Imaging Radar), Wachtberg', 50.6166, 7.1296, 'radar', 'active', 'L-band 1.33 GHz and Ku-band 16.7 GHz', 'German 34 m radar dish that images satellites and tracks debris.', 'Tracking_and_Imaging_Radar'],

  // Radio telescopes and deep-space dishes
  ['Green Bank Telescope', 38.4331, -79.8398, 'telescope', 'active', '0.1–116 GHz', 'The largest fully steerable dish, 100 by 110 m, in the National Radio Quiet Zone of West Virginia.', 'Green_Bank_Telescope'],
  ['FAST (Five-hundred-meter Aperture Spherical Telescope)', 25.6529, 106.8566, 'telescope', 'active', '70 MHz–3 GHz', 'The largest single-dish radio telescope, in a karst basin in Guizhou, China.', 'Five-hundred-meter_Aperture_Spherical_Telescope'],
  ['Very Large Array', 34.0784, -107.6184, 'telescope', 'active', '1–50 GHz', 'Twenty-seven 25 m dishes on the Plains of San Agustin, New Mexico.', 'Very_Large_Array'],
  ['ALMA (Atacama Large Millimeter Array)', -23.0229, -67.7552, 'telescope', 'active', '35–950 GHz', 'Sixty-six dishes at 5000 m on the Chajnantor plateau in Chile.', 'Atacama_Large_Millimeter_Array'],
  ['Effelsberg 100-m Radio Telescope', 50.5247, 6.8836, 'telescope', 'active', '0.3–96 GHz', 'Fully steerable 100 m dish in the Eifel hills, Germany.', 'Effelsberg_100-m_Radio_Telescope'],
  ['Lovell Telescope (Jodrell Bank)', 53.2369, -2.3075, 'telescope', 'active', '0.15–6.7 GHz', 'The 76 m dish in Cheshire that tracked Sputnik’s rocket in 1957.', 'Lovell_Telescope'],
  ['Parkes "Murriyang"', -32.9984, 148.2636, 'telescope', 'active', '0.7–26 GHz', 'The 64 m dish in New South Wales that relayed the Apollo 11 television.', 'Parkes_Observatory'],
  ['MeerKAT / SKA-Mid site', -30.713, 21.443, 'telescope', 'active', '0.58–14.5 GHz', 'Sixty-four dishes in the Karoo, South Africa, growing into SKA-Mid.', 'MeerKAT'],
  ['Murchison Widefield Array / SKA-Low', -26.7033, 116.6708, 'telescope', 'active', '70–300 MHz', 'Low-frequency antenna tiles in the radio-quiet outback of Western Australia.', 'Murchison_Widefield_Array'],
  ['LOFAR core (Exloo)', 52.915, 6.87, 'telescope', 'active', '10–240 MHz', 'Core of the Low-Frequency Array in Drenthe, the Netherlands.', 'LOFAR'],
  ['Allen Telescope Array (SETI)', 40.8171, -121.4733, 'telescope', 'active', '0.5–11.2 GHz', 'Array of 6 m dishes at Hat Creek, California, used for SETI searches.', 'Allen_Telescope_Array'],
  ['RATAN-600', 43.826, 41.587, 'telescope', 'active', '0.6–35 GHz', 'Ring of reflectors 576 m across in the North Caucasus, Russia.', 'RATAN-600'],
  ['Goldstone Deep Space Complex', 35.4267, -116.89, 'telescope', 'active', 'S-, X- and Ka-band; X-band planetary radar', 'NASA Deep Space Network station in the Mojave Desert, California.', 'Goldstone_Deep_Space_Communications_Complex'],
  ['Madrid Deep Space Complex (Robledo)', 40.4314, -4.2481, 'telescope', 'active', 'S-, X- and Ka-band', 'NASA Deep Space Network station west of Madrid, Spain.', 'Madrid_Deep_Space_Communications_Complex'],
  ['Canberra Deep Space Complex (Tidbinbilla)', -35.4014, 148.9817, 'telescope', 'active', 'S-, X- and Ka-band', 'NASA Deep Space Network station near Canberra, Australia.', 'Canberra_Deep_Space_Communication_Complex'],
  ['Big Ear (Ohio State, demolished)', 40.251, -83.0483, 'telescope', 'gone', '1420 MHz', 'Flat-reflector telescope that caught the Wow! signal in 1977; demolished in 1998.', 'Big_Ear_(telescope)'],

  // VLF and ELF transmitters
  ['VLF transmitter Cutler (NAA)', 44.6449, -67.2816, 'vlf', 'active', '24.0 kHz, 1.8 MW', 'US Navy transmitter in Maine that talks to submerged submarines.', 'VLF_Transmitter_Cutler'],
  ['Jim Creek Naval Radio Station (NLK)', 48.2036, -121.9169, 'vlf', 'active', '24.8 kHz, 1.2 MW', 'US Navy VLF transmitter with antennas strung across a valley in Washington State.', 'Jim_Creek_Naval_Radio_Station'],
  ['Naval Radio Station Lualualei (NPM)', 21.42, -158.153, 'vlf', 'active', '21.4 kHz', 'US Navy VLF transmitter on Oʻahu, Hawaii.', 'Lualualei_VLF_transmitter'],
  ['Harold E. Holt (NWC), Exmouth', -21.8163, 114.1653, 'vlf', 'active', '19.8 kHz, 1 MW', 'VLF station on the North West Cape of Western Australia.', 'Naval_Communication_Station_Harold_E._Holt'],
  ['Anthorn Radio Station (GQD / MSF)', 54.9117, -3.2786, 'vlf', 'active', '19.6 kHz; MSF time 60 kHz', 'UK VLF transmitter that also sends the MSF time signal.', 'Anthorn_Radio_Station'],
  ['VLF transmitter Grimeton (SAQ)', 57.1056, 12.3969, 'vlf', 'active', '17.2 kHz', 'Swedish alternator transmitter of 1924, on the air on a few days a year.', 'Grimeton_Radio_Station'],
  ['Project ELF, Clam Lake (dismantled)', 46.17, -90.91, 'vlf', 'gone', 'ELF 76 Hz', 'US Navy ELF antenna in the Wisconsin forest; closed in 2004.', 'Project_ELF'],
  ['Project ELF, Republic (dismantled)', 46.354, -87.986, 'vlf', 'gone', 'ELF 76 Hz', 'Michigan half of the US Navy ELF system; closed in 2004.', 'Project_ELF'],
  ['ZEVS ELF transmitter (Murmansk)', 68.85, 33.45, 'vlf', 'active', 'ELF 82 Hz', 'Russian ELF transmitter on the Kola Peninsula for submarine messages.', 'ZEVS_(transmitter)'],
  ['VLF transmitter Novik / Vileyka (Goliath successor)', 54.4644, 26.7781, 'vlf', 'active', '18.1 kHz', 'Russian Navy VLF station in Belarus.', 'Vileyka_VLF_transmitter'],

  // Time signal stations
  ['WWV / WWVB (Fort Collins)', 40.6779, -105.0467, 'time', 'active', 'WWV 2.5–20 MHz; WWVB 60 kHz', 'NIST time signals that set radio-controlled clocks across North America.', 'WWV_(radio_station)'],
  ['WWVH (Kauaʻi)', 21.9876, -159.7631, 'time', 'active', '2.5, 5, 10 and 15 MHz', 'NIST shortwave time station for the Pacific.', 'WWVH'],
  ['DCF77 (Mainflingen)', 50.0156, 9.0108, 'time', 'active', '77.5 kHz, 50 kW', 'German long-wave time signal near Frankfurt.', 'DCF77'],
  ['JJY Ōtakadoya-yama', 37.3725, 140.8489, 'time', 'active', '40 kHz', 'Japanese long-wave time signal in Fukushima Prefecture.', 'JJY'],
  ['BPC (Shangqiu)', 34.457, 115.837, 'time', 'active', '68.5 kHz', 'Chinese long-wave time signal in Henan.', 'BPC_(time_signal)'],
  ['CHU (Ottawa)', 45.295, -75.753, 'time', 'active', '3.33, 7.85 and 14.67 MHz', 'Canadian shortwave time signal that speaks the time in English and French.', 'CHU_(radio_station)'],

  // Giant broadcast transmitters
  ['Warsaw Radio Mast (collapsed 1991)', 52.3711, 19.8019, 'broadcast', 'gone', 'LW 225 kHz, 2 MW', 'At 646 m the tallest structure ever built until it fell during guy-wire work in 1991.', 'Warsaw_radio_mast'],
  ['KVLY-TV mast', 47.3423, -97.2892, 'broadcast', 'active', 'VHF/UHF television', 'Guyed television mast of 628 m in North Dakota.', 'KVLY-TV_mast'],
  ['Droitwich long-wave transmitter', 52.296, -2.106, 'broadcast', 'active', 'LW 198 kHz, 500 kW', 'BBC long-wave transmitter in Worcestershire, England.', 'Droitwich_Transmitting_Station'],
  ['Tokyo Skytree', 35.7101, 139.8107, 'broadcast', 'active', 'VHF/UHF television and FM', 'Broadcasting tower of 634 m in Sumida, Tokyo.', 'Tokyo_Skytree'],

  // Schumann resonance and magnetic observatories
  ['Tomsk Space Observing System (Schumann resonance)', 56.47, 84.95, 'schumann', 'active', 'ELF 7.83 Hz and harmonics', 'The widely shared live Schumann resonance chart comes from here.', 'Schumann_resonances'],
  ['HeartMath GCI station, Boulder Creek', 37.1244, -122.1227, 'schumann', 'active', 'ELF magnetometers 0.01–300 Hz', 'Magnetometer site of the Global Coherence Initiative in the Santa Cruz Mountains.', 'HeartMath_Institute'],
  ['Boulder Magnetic Observatory (USGS)', 40.1375, -105.2372, 'schumann', 'active', 'Geomagnetic field, DC–1 Hz', 'USGS observatory north of Boulder, Colorado, feeding the geomagnetic indices.', 'Geomagnetic_observatory'],
  ['Kakioka Magnetic Observatory', 36.2322, 140.1856, 'schumann', 'active', 'Geomagnetic field, DC–1 Hz', 'Japan’s geomagnetic observatory in Ibaraki, running since 1913.', 'Kakioka_Magnetic_Observatory']
];
